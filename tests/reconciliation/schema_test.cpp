// The table of applied ministry files: in the blank template, added by the
// schema upgrade, and made by the reconciliation when a database lacks it.
#include "tests/reconciliation/ReconcileFixture.h"

#include "core/modUpgrade.h"
#include "platform/db/Dao.h"

namespace {

// Checks that the ministryfiles table has the same fields however it comes to exist. This helper
// turns a table's definition into one "name type size" string per field, in order, so two
// definitions compare as lists. The tests drop the table first, then let UpgradeDatabase or the
// loading of a remittance file bring it back.
QStringList fieldsOf(const QString& table)
{
    QStringList names;
    for (const dao::Field& f : gMainDb->TableDefs(table).Fields)
        names << f.Name + QLatin1Char(' ') + f.TypeName() + QLatin1Char(' ') + QString::number(f.Size);
    return names;
}

}  // namespace

TEST_F(ReconcileTest, TheUpgradeAddsTheMinistryFilesTableAsTheTemplateHasIt)
{
    const QStringList inTemplate = fieldsOf(QStringLiteral("ministryfiles"));
    EXPECT_EQ(inTemplate.size(), 4);
    gMainDb->Execute(QStringLiteral("DROP TABLE ministryfiles"), dao::dbFailOnError);
    EXPECT_TRUE(UpgradeDatabase()) << "a new table asks for no restart";
    EXPECT_EQ(fieldsOf(QStringLiteral("ministryfiles")), inTemplate);
    // A second run finds the table already there and must succeed too.
    EXPECT_TRUE(UpgradeDatabase());
}

TEST_F(ReconcileTest, ADatabaseWithoutTheTableGetsItWhenAFileIsApplied)
{
    gMainDb->Execute(QStringLiteral("DROP TABLE ministryfiles"), dao::dbFailOnError);
    addClaim(10, QStringLiteral("00001234"));
    addItem(10, 1, QStringLiteral("A007A"), QDate(2024, 1, 2), C(3370));
    const LoadDataResult r = load(writeRa(QStringLiteral("PS1234.001"), RaGenerator().hr1().hr4().hr5().file()));
    ASSERT_TRUE(r.remittance);
    EXPECT_EQ(r.remittance->outcome, RaOutcome::Applied);
    // The row shows that the table was made in time to record this same file.
    EXPECT_EQ(ministryFileRows(), 1);
}
