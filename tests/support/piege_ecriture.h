#pragma once
// Test helper: makes the preferences store refuse every write of one key.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// Makes the store refuse every write of one key, as a full disk would; with
// dansLesLignes, every write of a row of the list kept as rows under that
// key (a queue list's added operation).
class PiegeEcriture
{
public:
    PiegeEcriture(const QString &chemin, const QString &cle, bool dansLesLignes = false)
    {
        const QString table = dansLesLignes ? QStringLiteral("lignes") : QStringLiteral("preferences");
        const QString colonne = dansLesLignes ? QStringLiteral("liste") : QStringLiteral("cle");
        auto db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("piege"));
        db.setDatabaseName(chemin);
        db.open();
        QSqlQuery q(db);
        for (const char *quand : {"INSERT", "UPDATE"})
            q.exec(QStringLiteral("CREATE TRIGGER piege_%1 BEFORE %1 ON %3 WHEN NEW.%4 = '%2' "
                                  "BEGIN SELECT RAISE(ABORT, 'disque plein'); END")
                       .arg(QLatin1String(quand), cle, table, colonne));
    }
    ~PiegeEcriture()
    {
        {
            auto db = QSqlDatabase::database(QStringLiteral("piege"));
            QSqlQuery q(db);
            q.exec(QStringLiteral("DROP TRIGGER piege_INSERT"));
            q.exec(QStringLiteral("DROP TRIGGER piege_UPDATE"));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("piege"));
    }
};
