#pragma once

#include <QObject>

#include <memory>

// Several QtTest classes linked into one program, run one at a time: `program ClassName [QtTest
// arguments]`. The programs that link the whole main screen are linked once instead of once per
// class, and CTest still runs (and reports) each class as a test of its own.
namespace zub::test {

using TestClassFactory = std::unique_ptr<QObject> (*)();

// Called from a static initialiser; true so the result can initialise that static.
bool registerTestClass(const char *name, TestClassFactory make);

} // namespace zub::test

// In place of QTEST_MAIN, at the end of a test file.
#define ZUB_TEST_CLASS(TestObject)                                                                                     \
    static const bool TestObject##Registered = zub::test::registerTestClass(#TestObject, [] {                          \
        return std::unique_ptr<QObject>(new TestObject);                                                               \
    });
