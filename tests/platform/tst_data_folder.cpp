// Guards the one lookup of the data folder: a build folder keeps the
// dictionary beside the program, an installed copy keeps it in
// ../share/zandle; a wrong answer means "dictionary missing" at start-up, or
// high scores written into the shared, read-only data folder.
#include "platform/core/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zandle::platform;

class DataFolderTest : public QObject {
    Q_OBJECT
private slots:
    void lookup_data();
    void lookup();
};

void DataFolderTest::lookup_data()
{
    QTest::addColumn<QStringList>("files");        // created under the temporary root
    QTest::addColumn<QString>("programFolder");    // relative to the root
    QTest::addColumn<QString>("expected");         // relative to the root
    QTest::addColumn<bool>("installed");

    QTest::newRow("build folder") << QStringList{"build/bin/zandle", "build/bin/spellcheck.dct"}
                                  << "build/bin" << "build/bin/" << false;
    QTest::newRow("installed") << QStringList{"usr/bin/zandle", "usr/share/zandle/spellcheck.dct"}
                               << "usr/bin" << "usr/share/zandle/" << true;
    QTest::newRow("installed, program folder given with separator")
        << QStringList{"opt/z/bin/zandle", "opt/z/share/zandle/spellcheck.dct"} << "opt/z/bin/"
        << "opt/z/share/zandle/" << true;
    // A copy beside its data wins over an installed copy next to it.
    QTest::newRow("both") << QStringList{"usr/bin/zandle", "usr/bin/spellcheck.dct", "usr/share/zandle/spellcheck.dct"}
                          << "usr/bin" << "usr/bin/" << false;
    // Nothing anywhere: the program's own folder, where the missing
    // dictionary is then reported.
    QTest::newRow("no data") << QStringList{"lost/bin/zandle"} << "lost/bin" << "lost/bin/" << false;
}

void DataFolderTest::lookup()
{
    QFETCH(QStringList, files);
    QFETCH(QString, programFolder);
    QFETCH(QString, expected);
    QFETCH(bool, installed);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const QString& file : files) {
        const QString path = root.filePath(file);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const DataFolder found = locateDataFolder(root.filePath(programFolder));
    QCOMPARE(found.path, root.filePath(expected));
    QCOMPARE(found.installed, installed);
}

QTEST_GUILESS_MAIN(DataFolderTest)
#include "tst_data_folder.moc"
