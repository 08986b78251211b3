#pragma once
// The serial port control: the seven properties the commands use, over the
// port seam.

#include <string>
#include <string_view>

#include "port.h"

namespace quorlane {

class Profile;

// The device a port number names: [Ports] COMn when present (a device or a
// network address, as written), else /dev/ttyS(n-1).
std::string portDeviceName(const Profile& profile, int com);

class CMSComm {
public:
    CMSComm(SerialPort& port, const Profile& profile);
    // Takes the port's device from `profile` from now on (another clock's settings).
    void setProfile(const Profile& profile) { m_profile = &profile; }

    void SetCommPort(int com);
    int GetCommPort() const { return m_com; }
    // Line settings text, e.g. "9600,N,8,1"; checked when the port opens.
    void SetSettings(std::string settings);
    const std::string& GetSettings() const { return m_settings; }
    // Opens or closes the port; opening throws PortError (unknown settings
    // text, missing or busy device, no permission, refused speed).
    void SetPortOpen(bool open);
    bool GetPortOpen() const;
    void SetOutput(std::string_view bytes);
    std::string GetInput();
    int GetInBufferCount();
    int GetOutBufferCount();
    void SetOutBufferCount(int count);  // 0 drops bytes still queued
    void SetInBufferCount(int count);   // 0 drops received bytes, also those on their way

    // Uses this device instead of the one CommPort names (command line --device).
    void setDeviceOverride(std::string device) { m_override = std::move(device); }
    const std::string& deviceOverride() const { return m_override; }
    // The device the current CommPort names.
    std::string devicePath() const;

private:
    void requireOpen() const;  // throws PortError when the port is closed

    SerialPort& m_port;
    const Profile* m_profile;
    int m_com = 1;
    std::string m_settings = "9600,N,8,1";
    std::string m_override;
    std::string m_openDevice;
};

}  // namespace quorlane
