// The attack table: each attack runs against a zubd of its own while a well-behaved client from
// another address measures how long it waits. Whatever the attack, that client stays within
// its budgets, zubd's memory stays bounded and no acknowledged write is lost.
#include "tests/server/attacktable.h"
#include "tests/server/zubdprocess.h"

#include <gtest/gtest.h>

#include <iostream>

using namespace zubdtest;

namespace {

constexpr double kSignInBudgetMs = 2000;
constexpr double kNoteWriteBudgetMs = 200;
constexpr double kAskBudgetMs = 2000;
// Doubled under AddressSanitizer, as in the abuse suite. The benchmark reports the figures of
// a plain build against 300 MiB itself.
constexpr long kResidentBudgetKiB = zubdtest::residentBoundKiB(300 * 1024);
constexpr auto kMeasureFor = std::chrono::seconds(10);

class AttackTable : public ::testing::TestWithParam<AttackRow>
{ };

TEST_P(AttackTable, TheWellBehavedClientIsServedInItsBudget)
{
    const auto &row = GetParam();
    const auto r = runAttackRow(row, kMeasureFor);
    ASSERT_EQ(r.failure, "");
    std::cout << row.name << ": sign-in p99 " << r.signIn.percentile(99) << " ms, note write p99 "
              << r.noteWrite.percentile(99) << " ms, ask p99 " << r.ask.percentile(99) << " ms, peak RSS "
              << r.peakRssKiB / 1024 << " MiB, " << r.acknowledged << " notes acknowledged\n";
    EXPECT_EQ(r.signIn.failures, 0) << "sign-ins refused or unanswered";
    EXPECT_EQ(r.noteWrite.failures, 0) << "note writes refused or unanswered";
    EXPECT_EQ(r.ask.failures, 0) << "questions refused or unanswered";
    EXPECT_FALSE(r.signIn.ms.empty());
    EXPECT_GT(r.acknowledged, 10);
    EXPECT_LT(r.signIn.percentile(99), kSignInBudgetMs);
    EXPECT_LT(r.noteWrite.percentile(99), kNoteWriteBudgetMs);
    EXPECT_LT(r.ask.percentile(99), kAskBudgetMs);
    EXPECT_LT(r.peakRssKiB, kResidentBudgetKiB);
    EXPECT_EQ(r.lost, 0) << "acknowledged notes missing afterwards";
}

INSTANTIATE_TEST_SUITE_P(Rows, AttackTable, ::testing::ValuesIn(attackTable()), [](const auto &info) {
    return info.param.name;
});

} // namespace
