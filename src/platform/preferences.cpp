#include "platform/preferences.h"
#include "base/erreurs.h"
#include "platform/fichiers_prives.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStorageInfo>
#include <memory>

namespace {
std::unique_ptr<Preferences> g_instance;
int g_numero = 0;

// Throws the error of a refused write: a full disk is told apart (SQLite's
// SQLITE_FULL, or an input/output error with almost no space left), so that
// the user reads its cause.
[[noreturn]] void refus(const QString &chemin, const QSqlError &e)
{
    const QString texte = e.text();
    bool plein = e.nativeErrorCode() == QLatin1String("13");
    if (!plein && e.nativeErrorCode() == QLatin1String("10")) {
        const QStorageInfo disque(QFileInfo(chemin).absolutePath());
        plein = disque.isValid() && disque.bytesAvailable() >= 0 && disque.bytesAvailable() < (1 << 20);
    }
    if (plein)
        throw ErreurDisquePlein(texte);
    throw ErreurStockage(texte);
}
}

QString Preferences::cheminParDefaut()
{
    const QString env = qEnvironmentVariable("NUVRA_PREFERENCES");
    if (!env.isEmpty())
        return env;
    QString dossier = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (dossier.isEmpty())
        dossier = QDir::homePath() + QStringLiteral("/.nuvra");
    return dossier + QStringLiteral("/preferences.sqlite");
}

Preferences &Preferences::instance()
{
    if (!g_instance)
        g_instance.reset(new Preferences(cheminParDefaut()));
    return *g_instance;
}

void Preferences::ouvrir(const QString &chemin) { g_instance.reset(new Preferences(chemin)); }
void Preferences::fermer() { g_instance.reset(); }

Preferences::Preferences(const QString &chemin) : m_chemin(chemin)
{
    // Owner-only folder and files: on a machine without a credential
    // service the session's tokens are kept in this store.
    fichiers_prives::creerDossier(QFileInfo(chemin).absolutePath());
    fichiers_prives::creerFichier(chemin);
    m_connexion = QStringLiteral("nuvra_prefs_%1").arg(++g_numero);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connexion);
    db.setDatabaseName(chemin);
    if (!db.open())
        throw ErreurStockage(QStringLiteral("Impossible d'ouvrir le stockage : ") + db.lastError().text());
    QSqlQuery q(db);
    // WAL with full synchronisation: a committed write survives a crash of
    // the process and of the machine.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                               "cle TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, valeur TEXT NOT NULL)")))
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + q.lastError().text());
    // One row per element of the lists kept as rows; a list's rows go with
    // its key, whoever removes it.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS lignes (liste TEXT NOT NULL, rang INTEGER NOT NULL, "
                               "cle TEXT, valeur BLOB NOT NULL, PRIMARY KEY (liste, rang))"))
        || !q.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS lignes_avec_leur_cle AFTER DELETE ON preferences "
                                  "BEGIN DELETE FROM lignes WHERE liste = OLD.cle; END")))
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + q.lastError().text());
    // SQLite gives its journal files the store's mode; those of a store
    // made by an earlier version are made owner-only too.
    fichiers_prives::restreindre(chemin);
    for (const char *suffixe : {"-wal", "-shm", "-journal"})
        fichiers_prives::restreindre(chemin + QLatin1String(suffixe));
}

Preferences::~Preferences()
{
    {
        QSqlDatabase db = QSqlDatabase::database(m_connexion, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(m_connexion);
}

std::optional<std::pair<QString, QString>> Preferences::lireBrut(const QString &cle) const
{
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    q.prepare(QStringLiteral("SELECT type, valeur FROM preferences WHERE cle = ?"));
    q.addBindValue(cle);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return std::make_pair(q.value(0).toString(), q.value(1).toString());
}

void Preferences::ecrireBrut(const QString &cle, const QString &type, const QString &valeur)
{
    ecrireLot({{cle, type, valeur}});
}

namespace {

// A statement of a transaction that failed: thrown to the transaction,
// which rolls back and reports it.
struct Echec
{
    QSqlError erreur;
};

void executer(QSqlQuery &q)
{
    if (!q.exec())
        throw Echec{q.lastError()};
}

void ecrireValeurs(QSqlDatabase &db, const QList<std::tuple<QString, QString, QString>> &entrees)
{
    if (entrees.isEmpty())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO preferences (cle, type, valeur) VALUES (?, ?, ?) "
                             "ON CONFLICT(cle) DO UPDATE SET type = excluded.type, valeur = excluded.valeur"));
    for (const auto &[cle, type, valeur] : entrees) {
        q.addBindValue(cle);
        q.addBindValue(type);
        q.addBindValue(valeur);
        executer(q);
    }
}

} // namespace

void Preferences::executerLot(const std::function<void(QSqlDatabase &)> &ecritures)
{
    QSqlDatabase db = QSqlDatabase::database(m_connexion, false);
    if (!db.transaction())
        refus(m_chemin, db.lastError());
    try {
        ecritures(db);
    } catch (const Echec &e) {
        db.rollback();
        refus(m_chemin, e.erreur);
    }
    if (!db.commit()) {
        const QSqlError err = db.lastError();
        db.rollback();
        refus(m_chemin, err);
    }
}

void Preferences::ecrireLot(const QList<Entree> &entrees)
{
    QList<std::tuple<QString, QString, QString>> valeurs;
    for (const Entree &e : entrees)
        valeurs.append({e.cle, e.type, e.valeur});
    executerLot([&valeurs](QSqlDatabase &db) { ecrireValeurs(db, valeurs); });
}

std::optional<qint64> Preferences::nombreLignes(const QString &liste) const
{
    auto v = lireBrut(liste);
    if (!v || v->first != QLatin1String("r"))
        return std::nullopt;
    return v->second.toLongLong();
}

QList<Preferences::Ligne> Preferences::lignes(const QString &liste) const
{
    QList<Ligne> out;
    parcourirLignes(liste, [&out](const Ligne &l) { out.append(l); });
    return out;
}

void Preferences::parcourirLignes(const QString &liste, const std::function<void(const Ligne &)> &f) const
{
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT rang, valeur FROM lignes WHERE liste = ? ORDER BY rang"));
    q.addBindValue(liste);
    if (!q.exec())
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + q.lastError().text());
    while (q.next())
        f({q.value(0).toLongLong(), q.value(1).toByteArray()});
}

void Preferences::ecrireLignes(const ChangementLignes &c)
{
    // In WAL mode a commit without synchronisation is written to the
    // journal file, not flushed to the disk: the next durable commit
    // flushes it with its own.
    struct Synchronisation
    {
        QSqlDatabase db;
        bool changee;
        ~Synchronisation()
        {
            if (changee)
                QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous=FULL"));
        }
    } synchronisation{QSqlDatabase::database(m_connexion, false), !c.durable};
    if (synchronisation.changee)
        QSqlQuery(synchronisation.db).exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    executerLot([&c](QSqlDatabase &db) {
        QSqlQuery q(db);
        if (!c.videes.isEmpty()) {
            q.prepare(QStringLiteral("DELETE FROM lignes WHERE liste = ?"));
            for (const QString &liste : c.videes) {
                q.addBindValue(liste);
                executer(q);
            }
        }
        if (!c.retraits.isEmpty()) {
            q.prepare(QStringLiteral("DELETE FROM lignes WHERE liste = ? AND rang = ?"));
            for (const auto &[liste, rang] : c.retraits) {
                q.addBindValue(liste);
                q.addBindValue(rang);
                executer(q);
            }
        }
        if (!c.ajouts.isEmpty()) {
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO lignes (liste, rang, cle, valeur) VALUES (?, ?, ?, ?)"));
            for (const auto &a : c.ajouts) {
                q.addBindValue(a.liste);
                q.addBindValue(a.rang);
                q.addBindValue(a.cle.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(a.cle));
                q.addBindValue(a.valeur);
                executer(q);
            }
        }
        QList<std::tuple<QString, QString, QString>> valeurs;
        for (const auto &[liste, n] : c.nombres)
            valeurs.append({liste, QStringLiteral("r"), QString::number(n)});
        for (const auto &[cle, texte] : c.textes)
            valeurs.append({cle, QStringLiteral("s"), texte});
        ecrireValeurs(db, valeurs);
        if (!c.textesUtf8.isEmpty()) {
            // Bound as bytes, stored as text: SQLite reads them as UTF-8.
            q.prepare(QStringLiteral("INSERT INTO preferences (cle, type, valeur) VALUES (?, 's', CAST(? AS TEXT)) "
                                     "ON CONFLICT(cle) DO UPDATE SET type = excluded.type, valeur = excluded.valeur"));
            for (const auto &[cle, octets] : c.textesUtf8) {
                q.addBindValue(cle);
                q.addBindValue(octets);
                executer(q);
            }
        }
    });
}

std::optional<QString> Preferences::texte(const QString &cle) const
{
    auto v = lireBrut(cle);
    if (!v || v->first != QLatin1String("s"))
        return std::nullopt;
    return v->second;
}

std::optional<std::string> Preferences::texteUtf8(const QString &cle) const
{
    // The store keeps texts in UTF-8: read as bytes, they come as stored.
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT type, CAST(valeur AS BLOB) FROM preferences WHERE cle = ?"));
    q.addBindValue(cle);
    if (!q.exec() || !q.next() || q.value(0).toString() != QLatin1String("s"))
        return std::nullopt;
    const QByteArray octets = q.value(1).toByteArray();
    return std::string(octets.constData(), size_t(octets.size()));
}

std::optional<bool> Preferences::booleen(const QString &cle) const
{
    auto v = lireBrut(cle);
    if (!v || v->first != QLatin1String("b"))
        return std::nullopt;
    return v->second == QLatin1String("1");
}

std::optional<qint64> Preferences::entier(const QString &cle) const
{
    auto v = lireBrut(cle);
    if (!v || v->first != QLatin1String("i"))
        return std::nullopt;
    bool ok = false;
    qint64 n = v->second.toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

std::optional<double> Preferences::decimal(const QString &cle) const
{
    auto v = lireBrut(cle);
    if (!v || (v->first != QLatin1String("d") && v->first != QLatin1String("i")))
        return std::nullopt;
    bool ok = false;
    double n = v->second.toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

std::optional<QStringList> Preferences::textes(const QString &cle) const
{
    auto v = lireBrut(cle);
    if (!v || v->first != QLatin1String("l"))
        return std::nullopt;
    QStringList out;
    const QJsonArray a = QJsonDocument::fromJson(v->second.toUtf8()).array();
    for (const auto &e : a)
        out << e.toString();
    return out;
}

void Preferences::ecrireTexte(const QString &cle, const QString &valeur) { ecrireBrut(cle, QStringLiteral("s"), valeur); }
void Preferences::ecrireBooleen(const QString &cle, bool valeur) { ecrireBrut(cle, QStringLiteral("b"), valeur ? QStringLiteral("1") : QStringLiteral("0")); }
void Preferences::ecrireEntier(const QString &cle, qint64 valeur) { ecrireBrut(cle, QStringLiteral("i"), QString::number(valeur)); }
void Preferences::ecrireDecimal(const QString &cle, double valeur) { ecrireBrut(cle, QStringLiteral("d"), QString::number(valeur, 'g', 17)); }

void Preferences::ecrireTextes(const QString &cle, const QStringList &valeur)
{
    ecrireBrut(cle, QStringLiteral("l"), QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(valeur)).toJson(QJsonDocument::Compact)));
}

void Preferences::ecrireTextesEnsemble(const QList<QPair<QString, QString>> &valeurs)
{
    QList<Entree> entrees;
    for (const auto &[cle, valeur] : valeurs)
        entrees.append({cle, QStringLiteral("s"), valeur});
    ecrireLot(entrees);
}

void Preferences::retirer(const QString &cle)
{
    QSqlDatabase db = QSqlDatabase::database(m_connexion, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM preferences WHERE cle = ?"));
    q.addBindValue(cle);
    if (!q.exec())
        refus(m_chemin, q.lastError());
}

bool Preferences::contient(const QString &cle) const { return lireBrut(cle).has_value(); }

QStringList Preferences::cles() const
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    if (q.exec(QStringLiteral("SELECT cle FROM preferences ORDER BY rowid")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
