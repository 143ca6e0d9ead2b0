#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// A test's main on an offscreen screen of a given size and display scaling, so that where
// windows open does not depend on the machine the test runs on. Both are set before the
// application starts, as a desktop session sets them.
#define ORVANE_TEST_MAIN_ON_SCREEN(TestObject, width, height, scale)                                                   \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        QTemporaryDir dir;                                                                                             \
        QFile config(dir.filePath(QStringLiteral("screen.json")));                                                     \
        if (!config.open(QIODevice::WriteOnly))                                                                        \
            return 1;                                                                                                  \
        config.write(QByteArrayLiteral("{\"screens\": [{\"name\": \"Screen\", \"x\": 0, \"y\": 0, \"width\": ") +      \
                     QByteArray::number(width) + ", \"height\": " + QByteArray::number(height) + "}]}");               \
        config.close();                                                                                                \
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());                         \
        qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));                                                         \
        QApplication app(argc, argv);                                                                                  \
        TestObject test;                                                                                               \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
