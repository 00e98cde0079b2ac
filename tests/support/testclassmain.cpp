#include "tests/support/testclassmain.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <map>
#include <string>

namespace {

std::map<std::string, zub::test::TestClassFactory> &registry()
{
    static std::map<std::string, zub::test::TestClassFactory> classes;
    return classes;
}

int listClasses(const char *program)
{
    std::fprintf(stderr, "usage: %s <test class> [QtTest arguments]\nclasses:\n", program);
    for (const auto &entry : registry())
        std::fprintf(stderr, "  %s\n", entry.first.c_str());
    return 2;
}

} // namespace

bool zub::test::registerTestClass(const char *name, TestClassFactory make)
{
    return registry().emplace(name, make).second;
}

// What QTEST_MAIN does for a program linking Qt Widgets, for the class named first.
int main(int argc, char *argv[])
{
    if (argc < 2)
        return listClasses(argv[0]);
    const auto found = registry().find(argv[1]);
    if (found == registry().end())
        return listClasses(argv[0]);
    // QtTest sees the program name followed by its own arguments only.
    argv[1] = argv[0];
    int testArgc = argc - 1;
    char **testArgv = argv + 1;
    QApplication app(testArgc, testArgv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const std::unique_ptr<QObject> test = found->second();
    return QTest::qExec(test.get(), testArgc, testArgv);
}
