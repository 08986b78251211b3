// The Windows profile functions as a test peer: built with mingw-w64 and run
// under Wine, it carries out a script of reads and writes of settings files
// and prints what the functions gave, so our reader and writer can be held
// against them.
//
// Each line of the script (standard input) is one call, its fields separated
// by tabs, every text field hexadecimal bytes (empty for an empty text; "-"
// for a null pointer):
//   getA  FILE SECTION KEY      GetPrivateProfileStringA, texts in the ANSI code page
//   getW  FILE SECTION KEY      GetPrivateProfileStringW, texts as UTF-8
//   writeA FILE SECTION KEY VALUE   WritePrivateProfileStringA
//   writeW FILE SECTION KEY VALUE   WritePrivateProfileStringW, texts as UTF-8
//   sectionsW FILE              GetPrivateProfileSectionNamesW: the names joined by "\n"
// FILE is a Windows path (Z:\tmp\...), as UTF-8. For each line one line is
// printed: "ok HEX" (the text read, or nothing for a write), "missing" (a
// read that gave the default), or "failed ERROR".

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

namespace {

std::string fromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(std::size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', begin);
        out.push_back(line.substr(begin, tab == std::string::npos ? std::string::npos : tab - begin));
        if (tab == std::string::npos) break;
        begin = tab + 1;
    }
    return out;
}

// A field as text, or null for "-".
struct Text {
    bool null = false;
    std::string bytes;
};

Text text(const std::string& field) { return field == "-" ? Text{true, {}} : Text{false, fromHex(field)}; }

// A default no file holds, to tell a missing key from an empty one.
const char kMissing[] = "\x01missing\x01";

std::string run(const std::vector<std::string>& f) {
    const std::string& call = f[0];
    if (f.size() < 2) return "failed no file";
    const std::string file = fromHex(f[1]);
    if (call == "getA" && f.size() == 4) {
        const Text section = text(f[2]), key = text(f[3]);
        std::vector<char> buffer(65536);
        const DWORD n = GetPrivateProfileStringA(section.null ? nullptr : section.bytes.c_str(),
                                                 key.null ? nullptr : key.bytes.c_str(), kMissing, buffer.data(),
                                                 DWORD(buffer.size()), file.c_str());
        const std::string got(buffer.data(), n);
        return got == kMissing ? "missing" : "ok " + toHex(got);
    }
    if (call == "getW" && f.size() == 4) {
        const Text section = text(f[2]), key = text(f[3]);
        const std::wstring wsection = wide(section.bytes), wkey = wide(key.bytes), missing = wide(kMissing);
        std::vector<wchar_t> buffer(65536);
        const DWORD n = GetPrivateProfileStringW(section.null ? nullptr : wsection.c_str(), key.null ? nullptr : wkey.c_str(),
                                                 missing.c_str(), buffer.data(), DWORD(buffer.size()),
                                                 wide(file).c_str());
        const std::wstring got(buffer.data(), n);
        return got == missing ? "missing" : "ok " + toHex(narrow(got));
    }
    if (call == "sectionsW") {
        std::vector<wchar_t> buffer(65536);
        const DWORD n = GetPrivateProfileSectionNamesW(buffer.data(), DWORD(buffer.size()), wide(file).c_str());
        std::string names;
        for (const wchar_t* name = buffer.data(); name < buffer.data() + n && *name; name += wcslen(name) + 1)
            names += (names.empty() ? "" : "\n") + narrow(name);
        return "ok " + toHex(names);
    }
    if ((call == "writeA" || call == "writeW") && f.size() == 5) {
        const Text section = text(f[2]), key = text(f[3]), value = text(f[4]);
        BOOL ok = FALSE;
        if (call == "writeA") {
            ok = WritePrivateProfileStringA(section.bytes.c_str(), key.null ? nullptr : key.bytes.c_str(),
                                            value.null ? nullptr : value.bytes.c_str(), file.c_str());
        } else {
            const std::wstring wsection = wide(section.bytes), wkey = wide(key.bytes), wvalue = wide(value.bytes);
            ok = WritePrivateProfileStringW(wsection.c_str(), key.null ? nullptr : wkey.c_str(),
                                            value.null ? nullptr : wvalue.c_str(), wide(file).c_str());
        }
        return ok ? "ok " : "failed " + std::to_string(GetLastError());
    }
    return "failed unknown call " + call;
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::cout << run(fields(line)) << "\n" << std::flush;
    }
    return 0;
}
