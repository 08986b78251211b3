#pragma once
// The lock Profile holds beside the settings file (private to settings/).

#include <QLockFile>
#include <QString>
#include <filesystem>

#include "profile.h"

namespace quorlane {

struct Profile::Lock {
    explicit Lock(const std::filesystem::path& path) : file(QString::fromStdString(path.string())) {
        // Only a lock whose process is gone is stale: a live holder keeps it
        // however long its change takes.
        file.setStaleLockTime(0);
    }
    QLockFile file;
};

}  // namespace quorlane
