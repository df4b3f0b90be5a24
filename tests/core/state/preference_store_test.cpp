/*
 * Checks that preferences written to a file come back intact, through three layers: the
 * file-backed store, the asynchronous store placed over it, and the theme store placed over that.
 * Persistence is judged by building a second SettingsPreferenceStore on the same path, since the
 * first object could answer from memory. A refused write shows as false in the synchronous layer
 * and as std::runtime_error once an asynchronous call is awaited. Tests that install a shared
 * store put nullptr back before their local store goes out of scope.
 */
#include "core/state/async_preference_store.h"
#include "core/state/native_theme_preference_store.h"
#include "core/state/preference_store.h"

#include "await_task.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <stdexcept>

using namespace korvath;

namespace {

// A preferences path that can never be written, whoever runs the test: its parent is a file.
QString unwritablePath(const QTemporaryDir &dir)
{
    // Opening for writing creates the file. The handle closes on return but the file stays, so dir
    // must outlive each use of the returned path.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    // QVERIFY fails by a plain return, which a function returning QString cannot use, so a failed
    // setup aborts the run.
    if (!blocker.open(QIODevice::WriteOnly))
        qFatal("cannot make the blocking file");
    return blocker.fileName() + QStringLiteral("/preferences.ini");
}

} // namespace

class PreferenceStoreTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and again before each data row, so rows never
    // share a file. A slot ending in _data supplies the rows for the slot it is named after.
    void init();
    void keysRoundTrip_data();
    void keysRoundTrip();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void similarKeysStayApart();
    void removeAndAbsentKeys();
    void writeFailuresAreReported_data();
    void writeFailuresAreReported();
    void defaultPathAndSharedStore();
    void asyncStore();
    void asyncWriteFailureThrows();
    void themeStoreUsesItsKey();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // init() does not make the Korvath folder, so the first write of a test must create it along
    // with the file.
    QString path() const { return m_dir->filePath(QStringLiteral("Korvath/preferences.ini")); }
};

void PreferenceStoreTest::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function, so the tests may use m_dir without
    // checking it.
    QVERIFY(m_dir->isValid());
}

void PreferenceStoreTest::keysRoundTrip_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("dotted and dashed") << QStringLiteral("korvath.article-like.v1.42");
    QTest::newRow("entry seen") << QStringLiteral("entry-seen-7");
    QTest::newRow("slash") << QStringLiteral("a/b");
    // QSettings uses the slash as a group separator and drops outer and repeated ones. Handed over
    // unchanged, "/lead/" would be listed as "lead", and "a//b" in the next row as "a/b".
    QTest::newRow("leading and trailing slash") << QStringLiteral("/lead/");
    QTest::newRow("double slash") << QStringLiteral("a//b");
    QTest::newRow("backslash") << QStringLiteral("back\\slash");
    // This key already looks percent-encoded. If it were decoded without its percent signs having
    // been escaped first, it would come back as "a/b%".
    QTest::newRow("percent escapes") << QStringLiteral("a%2Fb%25");
    QTest::newRow("ini punctuation") << QStringLiteral("k=v;c,#x [y]");
    // QSettings writes keys without a group under a [General] section, so a key of that name could
    // be confused with it.
    QTest::newRow("section name") << QStringLiteral("General");
    QTest::newRow("case") << QStringLiteral("Theme");
    QTest::newRow("tilde and at") << QStringLiteral("~@home");
    QTest::newRow("persian") << QStringLiteral("پسندهای-خبر");
    QTest::newRow("emoji and newline") << QStringLiteral("line\nbreak \U0001F600");
}

void PreferenceStoreTest::keysRoundTrip()
{
    QFETCH(QString, key);
    {
        // The enclosing block destroys this store before the next one opens the file, so nothing
        // is left waiting to be written.
        SettingsPreferenceStore store(path());
        QVERIFY(store.setString(key, QStringLiteral("value")));
        QCOMPARE(store.getString(key), std::optional<QString>(QStringLiteral("value")));
        QCOMPARE(store.keys(), QStringList{key});
    }
    // A second store on the same file reads it back, key included.
    SettingsPreferenceStore reopened(path());
    QCOMPARE(reopened.keys(), QStringList{key});
    QCOMPARE(reopened.getString(key), std::optional<QString>(QStringLiteral("value")));
    QVERIFY(reopened.remove(key));
    QCOMPARE(SettingsPreferenceStore(path()).getString(key), std::nullopt);
}

void PreferenceStoreTest::valuesRoundTrip_data()
{
    QTest::addColumn<QString>("value");
    // A stored empty text must read as a present optional holding an empty string; nullopt is kept
    // for keys that are absent.
    QTest::newRow("empty") << QString();
    // An unquoted comma separates list items in the QSettings INI format, so this text must be
    // stored in a form that keeps it one string.
    QTest::newRow("commas look like a list") << QStringLiteral("a, b, c");
    // QSettings marks its own serialized variants with a leading @, so text starting that way has
    // to be escaped to come back as text.
    QTest::newRow("variant look-alike") << QStringLiteral("@Variant(\\0\\0)");
    QTest::newRow("quotes and equals") << QStringLiteral("\"x\" = 'y'; z");
    QTest::newRow("number text") << QStringLiteral("0042");
    QTest::newRow("boolean text") << QStringLiteral("true");
    QTest::newRow("lines") << QStringLiteral("one\ntwo\r\nthree\t");
    QTest::newRow("persian with joiner") << QStringLiteral("می\u200Cتوانید");
}

void PreferenceStoreTest::valuesRoundTrip()
{
    QFETCH(QString, value);
    const QString key = QStringLiteral("korvath.value.v1");
    QVERIFY(SettingsPreferenceStore(path()).setString(key, value));
    const auto read = SettingsPreferenceStore(path()).getString(key);
    QVERIFY(read.has_value());
    QCOMPARE(*read, value);
}

void PreferenceStoreTest::similarKeysStayApart()
{
    SettingsPreferenceStore store(path());
    // Simple conversions would merge some of these: percent-encoding turns a/b into a%2Fb,
    // collapsing slashes turns a//b into a/b, and ignoring case joins A/B to a/b. Each key stores
    // its own index, so a clash shows as a wrong number, such as a/b reading 1 instead of 0.
    const QStringList keys{QStringLiteral("a/b"), QStringLiteral("a%2Fb"), QStringLiteral("a\\b"),
                           QStringLiteral("a.b"), QStringLiteral("A/B"), QStringLiteral("a//b")};
    for (int i = 0; i < keys.size(); ++i)
        QVERIFY(store.setString(keys[i], QString::number(i)));
    SettingsPreferenceStore reopened(path());
    for (int i = 0; i < keys.size(); ++i)
        QCOMPARE(reopened.getString(keys[i]), std::optional<QString>(QString::number(i)));
    // The order of keys() is not part of the check. Comparing the sorted lists still catches a
    // missing, extra or repeated key.
    QStringList listed = reopened.keys();
    listed.sort();
    QStringList expected = keys;
    expected.sort();
    QCOMPARE(listed, expected);
}

void PreferenceStoreTest::removeAndAbsentKeys()
{
    SettingsPreferenceStore store(path());
    QCOMPARE(store.getString(QStringLiteral("missing")), std::nullopt);
    QVERIFY(store.keys().isEmpty());
    QVERIFY(store.remove(QStringLiteral("missing")));
    QVERIFY(store.setString(QStringLiteral("kept"), QStringLiteral("1")));
    QVERIFY(store.setString(QStringLiteral("gone"), QStringLiteral("2")));
    QVERIFY(store.remove(QStringLiteral("gone")));
    QCOMPARE(SettingsPreferenceStore(path()).keys(), QStringList{QStringLiteral("kept")});
    // QSettings cannot hold an empty key: refused rather than silently lost.
    QVERIFY(!store.setString(QString(), QStringLiteral("x")));
    QCOMPARE(store.getString(QString()), std::nullopt);
}

void PreferenceStoreTest::writeFailuresAreReported_data()
{
    // False means the folder can never exist, so nothing is stored beforehand. True means the file
    // already holds "light" when its folder loses write permission.
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::newRow("parent is a file") << false;
    QTest::newRow("read-only folder") << true;
}

void PreferenceStoreTest::writeFailuresAreReported()
{
    QFETCH(bool, readOnlyFolder);
    const QString key = QStringLiteral("korvath.theme.v1");
    QString target;
    std::optional<QString> before;
    if (readOnlyFolder) {
        const QString folder = m_dir->filePath(QStringLiteral("locked"));
        target = folder + QStringLiteral("/preferences.ini");
        QVERIFY(SettingsPreferenceStore(target).setString(key, QStringLiteral("light")));
        before = QStringLiteral("light");
        // Only the folder is locked. The remaining execute permission still lets the existing file
        // be opened for reading.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        // Some users, such as root, are not bound by these permissions, so a trial file shows
        // whether the lock holds. If it does not, write permission is put back before QSKIP
        // returns.
        QFile probe(folder + QStringLiteral("/probe"));
        if (probe.open(QIODevice::WriteOnly)) {
            probe.remove();
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            QSKIP("this user writes into read-only folders anyway");
        }
    } else {
        target = unwritablePath(*m_dir);
    }

    // The results are collected first and checked only after the permissions are restored. A
    // failing check returns at once, and would otherwise leave a locked folder that QTemporaryDir
    // cannot empty.
    SettingsPreferenceStore store(target);
    const bool stored = store.setString(key, QStringLiteral("dark"));
    const bool removed = store.remove(key);
    const auto readBack = store.getString(key);
    const auto readByNewStore = SettingsPreferenceStore(target).getString(key);
    // For the row whose parent is a file, this path is the blocker file itself, and the call
    // merely sets its owner permissions.
    QFile::setPermissions(QFileInfo(target).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY(!stored);
    // Removing a key that is not there succeeds; removing one that is must fail here.
    QCOMPARE(removed, !before.has_value());
    // The refused change is not shown as stored, neither by this store nor by a new one.
    QCOMPARE(readBack, before);
    QCOMPARE(readByNewStore, before);
}

void PreferenceStoreTest::defaultPathAndSharedStore()
{
    QVERIFY(SettingsPreferenceStore::defaultPath().endsWith(QStringLiteral("/Korvath/preferences.ini")));
    QCOMPARE(SettingsPreferenceStore().path(), SettingsPreferenceStore::defaultPath());

    SettingsPreferenceStore installed(path());
    PreferenceStore::setShared(&installed);
    QCOMPARE(&PreferenceStore::shared(), &installed);
    PreferenceStore::setShared(nullptr);
    // The cast gives null if the fallback is of another type. Only its path is read, so the user's
    // real preferences file is not written.
    auto *fileStore = dynamic_cast<SettingsPreferenceStore *>(&PreferenceStore::shared());
    QVERIFY(fileStore);
    QCOMPARE(fileStore->path(), SettingsPreferenceStore::defaultPath());
}

void PreferenceStoreTest::asyncStore()
{
    SettingsPreferenceStore file(path());
    AsyncPreferenceStore store(&file);
    const QString key = QStringLiteral("entry-seen-7");
    QCOMPARE(test::await(store.getString(key)), std::nullopt);
    test::await(store.setString(key, QStringLiteral("1")));
    QCOMPARE(file.getString(key), std::optional<QString>(QStringLiteral("1")));
    QCOMPARE(test::await(store.getString(key)), std::optional<QString>(QStringLiteral("1")));
    test::await(store.remove(key));
    QCOMPARE(file.getString(key), std::nullopt);

    // Without a store of its own it follows the shared one.
    PreferenceStore::setShared(&file);
    AsyncPreferenceStore shared;
    test::await(shared.setString(key, QStringLiteral("2")));
    // Cleared before the check, because a failing QCOMPARE returns and would leave the shared
    // pointer aimed at a dead local.
    PreferenceStore::setShared(nullptr);
    QCOMPARE(file.getString(key), std::optional<QString>(QStringLiteral("2")));
}

void PreferenceStoreTest::asyncWriteFailureThrows()
{
    SettingsPreferenceStore file(unwritablePath(*m_dir));
    AsyncPreferenceStore store(&file);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             test::await(store.setString(QStringLiteral("k"), QStringLiteral("v"))));
}

void PreferenceStoreTest::themeStoreUsesItsKey()
{
    SettingsPreferenceStore file(path());
    AsyncPreferenceStore preferences(&file);
    NativeThemePreferenceStore theme(preferences);
    QCOMPARE(test::await(theme.read()), std::nullopt);
    test::await(theme.write(QStringLiteral("dark")));
    // Reading the raw key pins both the key name and the plain text form; changing either would
    // lose themes already saved.
    QCOMPARE(file.getString(QStringLiteral("korvath.theme.v1")), std::optional<QString>(QStringLiteral("dark")));
    // The value is changed underneath the theme store, so a remembered "dark" would fail the next
    // check.
    QVERIFY(file.setString(QStringLiteral("korvath.theme.v1"), QStringLiteral("light")));
    QCOMPARE(test::await(theme.read()), std::optional<QString>(QStringLiteral("light")));

    SettingsPreferenceStore broken(unwritablePath(*m_dir));
    AsyncPreferenceStore brokenPreferences(&broken);
    NativeThemePreferenceStore brokenTheme(brokenPreferences);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, test::await(brokenTheme.write(QStringLiteral("dark"))));
}

KORVATH_TEST_GUILESS_MAIN(PreferenceStoreTest)
#include "preference_store_test.moc"
