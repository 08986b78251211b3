#pragma once
// For tests that never reach the device: a port with nothing behind it and a
// waiter that does not wait.

#include <string>
#include <string_view>

#include "port.h"
#include "waiter.h"

namespace quorlane::test {

class NoDevicePort final : public SerialPort {
public:
    void open(const std::string& device, const LineSettings&) override { throw PortError(device, "no such device"); }
    void close() override {}
    bool isOpen() const override { return false; }
    void discardOutput() override {}
    void writeAll(std::string_view) override {}
    std::size_t bytesToWrite() override { return 0; }
    std::size_t bytesAvailable() override { return 0; }
    std::string readAll() override { return {}; }
};

class NoWaiter final : public Waiter {
public:
    void sleep(int) override {}
    bool waitUntil(int, const std::function<bool()>& ready, Interrupt) override { return ready && ready(); }
    long long nowMs() override { return 0; }
};

}  // namespace quorlane::test
