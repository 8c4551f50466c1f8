/*
 * Checks that the value column of edtparams has room for sealed passwords, both in the template
 * database and after an older, narrow table is upgraded. The width is read from the live table
 * definitions, and real sealed values are stored to prove it.
 */
#include "core/modDatabase.h"
#include "core/modUpgrade.h"
#include "submission/EdtSecrets.h"
#include "tests/submission/EdtFixture.h"

namespace {

using EdtSchemaTest = EdtTest;

int ValueWidth()
{
    for (const auto& field : gMainDb->TableDefs(QStringLiteral("edtparams")).Fields)
        if (field.Name.compare(QLatin1String("ParamValue"), Qt::CaseInsensitive) == 0)
            return field.Size;
    return -1;
}

TEST_F(EdtSchemaTest, TheTemplateHoldsASealedPassword)
{
    EXPECT_EQ(ValueWidth(), 255);
    put("AB2", EdtSecrets::Seal(QStringLiteral("abcdefghijklm")));
    // Thirteen characters, the length the rotation generates, seal to 77, which the 60 of the
    // narrow table below could not hold.
    EXPECT_EQ(value("AB2").size(), 77);
}

TEST_F(EdtSchemaTest, TheUpgradeWidensANarrowTableKeepingItsRowsInOrder)
{
    gNetworkMode = false;
    exec("Drop Table edtparams");
    exec("Create Table edtparams (ParamName Text(30), ParamValue Text(60))");
    // No sort by name gives this order, so the comparison after the upgrade shows that the rows
    // were copied in the order they were stored.
    const QStringList names{"MODEAB", "1", "AB1", "AB2", "-AB"};
    for (const QString& name : names)
        put(name, name + QStringLiteral("-value"));
    const QStringList before = rows();
    ASSERT_EQ(ValueWidth(), 60);

    UpgradeDatabase();
    EXPECT_EQ(ValueWidth(), 255);
    EXPECT_EQ(rows(), before);
    put("AB3", EdtSecrets::Seal(QStringLiteral("abcdefghijklm")));

    // The second run starts with a 255 wide column, so it must keep the rows, including the one
    // just added, and leave no edtparams_wide table behind.
    UpgradeDatabase();
    EXPECT_EQ(rows().size(), before.size() + 1) << "a wide table is left alone";
    const QStringList tables = [] {
        QStringList names;
        for (const auto& t : gMainDb->TableDefs())
            names << t.Name.toLower();
        return names;
    }();
    EXPECT_FALSE(tables.contains(QStringLiteral("edtparams_wide")));
}

}  // namespace
