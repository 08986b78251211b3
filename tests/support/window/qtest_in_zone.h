#pragma once
// A Qt Test main for tests whose dates depend on the host's time zone: the
// zone is fixed before Qt starts, so they mean the same on every machine.

#include <QApplication>
#include <QTest>
#include <stdlib.h>
#include <time.h>

namespace quorlane::test {

template <class TestObject>
int qExecInZone(const char* zone, int argc, char** argv) {
    setenv("TZ", zone, 1);
    tzset();
    QApplication app(argc, argv);
    TestObject test;
    return QTest::qExec(&test, argc, argv);
}

}  // namespace quorlane::test
