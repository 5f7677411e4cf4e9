#include "platform/preferences.h"
#include "base/erreurs.h"
#include "platform/fichiers_prives.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <sqlite3.h>
#include <QStandardPaths>
#include <QStorageInfo>
#include <algorithm>
#include <climits>
#include <memory>

namespace {
std::unique_ptr<Preferences> g_instance;
int g_numero = 0;
// The mark of a store whose values and rows all carry their checksum.
const QString kSommesPartout = QStringLiteral("stockage_sommes_partout");

// The room left on the disk of the store's folder, in bytes; -1 when unknown.
qint64 placeLibre(const QString &chemin)
{
    const QStorageInfo disque(QFileInfo(chemin).absolutePath());
    return disque.isValid() ? disque.bytesAvailable() : -1;
}

// Throws the error of a refused write (or of a store that could not be
// opened): a lack of room is told apart, so that the user reads its cause.
[[noreturn]] void refus(const QString &chemin, const QSqlError &e, bool ouverture = false, const QString &prefixe = {})
{
    const QString texte = prefixe + e.text();
    const int code = e.nativeErrorCode().toInt();
    if (Preferences::manqueDePlace(code, ouverture, placeLibre(chemin)))
        throw ErreurDisquePlein(texte);
    throw ErreurStockage(texte);
}
} // namespace

bool Preferences::manqueDePlace(int code, bool ouverture, qint64 placeLibre)
{
    switch (code & 0xff) { // the primary code of an extended one
    case 13: // SQLITE_FULL
        return true;
    case 10: // SQLITE_IOERR
    case 14: // SQLITE_CANTOPEN
        return ouverture || (placeLibre >= 0 && placeLibre < (1 << 20));
    default: return false;
    }
}

QString Preferences::dossierApplication()
{
    const QString dossier = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return dossier.isEmpty() ? QDir::homePath() + QStringLiteral("/.nuvra") : dossier;
}

QString Preferences::cheminParDefaut()
{
    const QString env = qEnvironmentVariable("NUVRA_PREFERENCES");
    if (!env.isEmpty())
        return env;
    return dossierApplication() + QStringLiteral("/preferences.sqlite");
}

Preferences &Preferences::instance()
{
    if (!g_instance)
        g_instance.reset(new Preferences(cheminParDefaut()));
    return *g_instance;
}

void Preferences::ouvrir(const QString &chemin)
{
    g_instance.reset(new Preferences(chemin));
}
void Preferences::fermer()
{
    g_instance.reset();
}

Preferences::Preferences(const QString &chemin) : m_chemin(chemin)
{
    // Owner-only folder and files: on a machine without a credential
    // service the session's tokens are kept in this store.
    const QString dossier = QDir::cleanPath(QFileInfo(chemin).absolutePath());
    fichiers_prives::creerDossier(dossier);
    // The application's own folder, which an earlier version made readable
    // by all, is made private too; any other folder (named by
    // NUVRA_PREFERENCES) may be shared and is left as it is.
    if (dossier == QDir::cleanPath(QFileInfo(dossierApplication()).absoluteFilePath()))
        fichiers_prives::restreindreDossier(dossier);
    fichiers_prives::creerFichier(chemin);
    m_connexion = QStringLiteral("nuvra_prefs_%1").arg(++g_numero);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connexion);
    db.setDatabaseName(chemin);
    if (!db.open())
        refus(chemin, db.lastError(), true, QStringLiteral("Impossible d'ouvrir le stockage : "));
    QSqlQuery q(db);
    // WAL with full synchronisation: a committed write survives a crash of
    // the process and of the machine.
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    // Read through a memory map: an organisation's movements are kept in
    // chunks of about 200 KB, each spread over dozens of pages, which are
    // then copied from the map instead of read one system call per page
    // (seven times faster, measured by the data benchmark; larger pages
    // gained less, and slowed the small writes of the queue). Only the
    // file's first 16 MB: every page read through the map stays in the
    // process's resident memory as long as the store is open, beside what
    // was decoded from it, and a large organisation's copy mapped whole
    // took its own size again at the peak of a cold read (over twice the
    // copy's text, against 1.7 times now); the rest is read page by page,
    // a few milliseconds for tens of megabytes.
    q.exec(QStringLiteral("PRAGMA mmap_size=16777216"));
    q.exec(QStringLiteral("PRAGMA synchronous=FULL"));
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                               "cle TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, valeur TEXT NOT NULL)")))
        refus(chemin, q.lastError(), true, QStringLiteral("Stockage illisible : "));
    // One row per element of the lists kept as rows; a list's rows go with
    // its key, whoever removes it.
    if (!q.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS lignes (liste TEXT NOT NULL, rang INTEGER NOT NULL, "
                               "cle TEXT, valeur BLOB NOT NULL, PRIMARY KEY (liste, rang))"))
        || !q.exec(QStringLiteral("CREATE TRIGGER IF NOT EXISTS lignes_avec_leur_cle AFTER DELETE ON preferences "
                                  "BEGIN DELETE FROM lignes WHERE liste = OLD.cle; END")))
        refus(chemin, q.lastError(), true, QStringLiteral("Stockage illisible : "));
    // The checksum a writer may give a value or a row; a store made by an
    // earlier version gets the column, empty, its rows left as they are (a
    // change of the schema only, in one transaction).
    for (const char *table : {"preferences", "lignes"}) {
        if (q.exec(QStringLiteral("SELECT somme FROM %1 LIMIT 0").arg(QLatin1String(table))))
            continue;
        if (!q.exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN somme INTEGER").arg(QLatin1String(table)))
            || !q.exec(QStringLiteral("DELETE FROM preferences WHERE cle = '%1'").arg(kSommesPartout)))
            refus(chemin, q.lastError(), true, QStringLiteral("Stockage illisible : "));
    }
    // SQLite gives its journal files the store's mode; those of a store
    // made by an earlier version are made owner-only too.
    fichiers_prives::restreindre(chemin);
    for (const char *suffixe : {"-wal", "-shm", "-journal"})
        fichiers_prives::restreindre(chemin + QLatin1String(suffixe));
}

Preferences::~Preferences()
{
    m_requetes.reset(); // before the connection they were prepared on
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

// Named rather than anonymous: the store's statement set below holds them.
namespace preferences_sqlite {

// A statement of a transaction that failed: thrown to the transaction,
// which rolls back and reports it.
struct Echec
{
    QSqlError erreur;
};

// The connection's SQLite handle (QtSql's driver uses the system library
// this program is linked with); null when the driver is not SQLite's.
sqlite3 *poignee(const QSqlDatabase &db)
{
    const QVariant h = db.driver() ? db.driver()->handle() : QVariant();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3 *const *>(h.constData());
}

// The refusal of a statement, as QtSql reports it (the store's reason, and
// SQLite's primary result code as native code: 13 for a full disk).
QSqlError erreurSqlite(sqlite3 *db, int code)
{
    return QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(db)),
        QSqlError::StatementError, QString::number(code & 0xff));
}

// A statement of the writes, prepared once on the connection's SQLite
// handle. A move of an operation runs five of them: through QtSql's layer
// (results, error objects, value conversions) each cost several times
// SQLite's own work.
class Instruction
{
public:
    Instruction(sqlite3 *db, const char *sql) : m_db(db)
    {
        const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            throw Echec{erreurSqlite(db, rc)};
    }
    ~Instruction() { sqlite3_finalize(m_stmt); }
    Instruction(const Instruction &) = delete;
    Instruction &operator=(const Instruction &) = delete;

    // Gives the number of rows the statement changed. Values are bound as
    // QtSql binds them: a null text or null bytes as NULL, texts as
    // UTF-16 (stored as UTF-8), bytes as a blob, integers as 64 bits.
    int executer(std::initializer_list<QVariant> valeurs)
    {
        int i = 0, rc = SQLITE_OK;
        for (const QVariant &v : valeurs) {
            ++i;
            if (rc != SQLITE_OK)
                break;
            switch (v.typeId()) {
            case QMetaType::QString: {
                const QString &t = *static_cast<const QString *>(v.constData());
                rc = t.isNull()
                    ? sqlite3_bind_null(m_stmt, i)
                    : sqlite3_bind_text16(m_stmt, i, t.utf16(), int(t.size() * sizeof(QChar)), SQLITE_STATIC);
                break;
            }
            case QMetaType::QByteArray: {
                const QByteArray &o = *static_cast<const QByteArray *>(v.constData());
                rc = o.isNull()
                    ? sqlite3_bind_null(m_stmt, i)
                    : sqlite3_bind_blob64(m_stmt, i, o.constData(), sqlite3_uint64(o.size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::LongLong:
            case QMetaType::Int: rc = sqlite3_bind_int64(m_stmt, i, v.toLongLong()); break;
            default:
                rc = v.isNull() ? sqlite3_bind_null(m_stmt, i)
                                : sqlite3_bind_text16(m_stmt, i, v.toString().utf16(), -1, SQLITE_TRANSIENT);
            }
        }
        if (rc == SQLITE_OK) {
            rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW)
                rc = SQLITE_DONE;
        }
        const int changees = rc == SQLITE_DONE ? sqlite3_changes(m_db) : 0;
        // Reset at once: a statement kept for the next write holds nothing
        // (no lock, no read of the journal, no value: the bound ones belong
        // to the caller) in between.
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        if (rc != SQLITE_DONE)
            throw Echec{erreurSqlite(m_db, rc)};
        return changees;
    }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace preferences_sqlite

struct Preferences::Requetes
{
    explicit Requetes(sqlite3 *db)
        : debut(db, "BEGIN"), validation(db, "COMMIT"), annulation(db, "ROLLBACK"),
          // A value written without a checksum loses the one it had.
          valeur(db,
              "INSERT INTO preferences (cle, type, valeur) VALUES (?, ?, ?) "
              "ON CONFLICT(cle) DO UPDATE SET type = excluded.type, valeur = excluded.valeur, somme = NULL"),
          videe(db, "DELETE FROM lignes WHERE liste = ?"),
          retrait(db, "DELETE FROM lignes WHERE liste = ? AND rang = ?"),
          ajout(db, "INSERT OR REPLACE INTO lignes (liste, rang, cle, valeur, somme) VALUES (?, ?, ?, ?, ?)"),
          reprise(db,
              "UPDATE OR REPLACE lignes SET liste = ?, rang = ?, cle = ?, valeur = ?, somme = ? "
              "WHERE liste = ? AND rang = ?"),
          texteUtf8(db,
              "INSERT INTO preferences (cle, type, valeur, somme) VALUES (?, 's', CAST(? AS TEXT), ?) "
              "ON CONFLICT(cle) DO UPDATE SET type = excluded.type, valeur = excluded.valeur, "
              "somme = excluded.somme"),
          // A key already naming a list of rows is left as it is: moving an
          // operation from one list to another writes its row only.
          liste(db,
              "INSERT INTO preferences (cle, type, valeur) VALUES (?, 'r', ?) "
              "ON CONFLICT(cle) DO UPDATE SET type = excluded.type, valeur = excluded.valeur, somme = NULL "
              "WHERE preferences.type <> 'r'"),
          sommeLigne(db, "UPDATE lignes SET somme = ? WHERE liste = ? AND rang = ? AND somme IS NULL"),
          sommeTexte(db, "UPDATE preferences SET somme = ? WHERE cle = ? AND type = 's' AND somme IS NULL")
    {}
    preferences_sqlite::Instruction debut, validation, annulation, valeur, videe, retrait, ajout, reprise, texteUtf8,
        liste, sommeLigne, sommeTexte;
};

Preferences::Requetes &Preferences::requetes()
{
    if (!m_requetes) {
        try {
            sqlite3 *db = preferences_sqlite::poignee(QSqlDatabase::database(m_connexion, false));
            if (!db)
                throw ErreurStockage(QStringLiteral("Stockage illisible : connexion SQLite introuvable"));
            m_requetes = std::make_unique<Requetes>(db);
        } catch (const preferences_sqlite::Echec &e) {
            refus(m_chemin, e.erreur);
        }
    }
    return *m_requetes;
}

namespace {

void ecrireValeurs(preferences_sqlite::Instruction &q, const QList<std::tuple<QString, QString, QString>> &entrees)
{
    for (const auto &[cle, type, valeur] : entrees)
        q.executer({cle, type, valeur});
}

} // namespace

void Preferences::synchronisation(bool durable)
{
    // In WAL mode a commit without synchronisation is written to the
    // journal file, not flushed to the disk: the next durable commit
    // flushes it with its own.
    if (durable == m_complete)
        return;
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    if (q.exec(durable ? QStringLiteral("PRAGMA synchronous=FULL") : QStringLiteral("PRAGMA synchronous=NORMAL")))
        m_complete = durable;
}

void Preferences::executerLot(bool durable, const std::function<void()> &ecritures)
{
    synchronisation(durable);
    Requetes &r = requetes();
    try {
        r.debut.executer({});
    } catch (const preferences_sqlite::Echec &e) {
        refus(m_chemin, e.erreur);
    }
    try {
        ecritures();
        r.validation.executer({});
    } catch (const preferences_sqlite::Echec &e) {
        try {
            r.annulation.executer({});
        } catch (const preferences_sqlite::Echec &) {}
        refus(m_chemin, e.erreur);
    } catch (...) {
        // Whatever stopped the writes (a value that could not be made),
        // the transaction is not left open: the next write would fail to
        // begin its own.
        try {
            r.annulation.executer({});
        } catch (const preferences_sqlite::Echec &) {}
        throw;
    }
}

void Preferences::ecrireLot(const QList<Entree> &entrees)
{
    QList<std::tuple<QString, QString, QString>> valeurs;
    for (const Entree &e : entrees)
        valeurs.append({e.cle, e.type, e.valeur});
    executerLot(true, [this, &valeurs]() { ecrireValeurs(requetes().valeur, valeurs); });
}

std::optional<qint64> Preferences::nombreLignes(const QString &liste) const
{
    auto v = lireBrut(liste);
    if (!v || v->first != QLatin1String("r"))
        return std::nullopt;
    // Counted: the key's own value is the number its list had when it
    // became one (a move between lists leaves the keys unwritten).
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT count(*) FROM lignes WHERE liste = ?"));
    q.addBindValue(liste);
    if (!q.exec() || !q.next())
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + q.lastError().text());
    return q.value(0).toLongLong();
}

QList<Preferences::Ligne> Preferences::lignes(const QString &liste) const
{
    QList<Ligne> out;
    parcourirLignes(liste, [&out](const LigneLue &l) {
        out.append({l.rang, QByteArray(l.valeur.data(), qsizetype(l.valeur.size())), l.somme});
    });
    return out;
}

namespace preferences_sqlite {

// Runs the query sql (a list's name bound to its one parameter) on db, each
// row handed to f; throws ErreurStockage when SQLite fails.
void parcourirRequete(sqlite3 *db, const char *sql, const QString &liste, const std::function<void(sqlite3_stmt *)> &f)
{
    if (!db)
        throw ErreurStockage(QStringLiteral("Stockage illisible : connexion SQLite introuvable"));
    sqlite3_stmt *brut = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &brut, nullptr);
    // Finalized however the reading ends (f may throw).
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> stmt(brut, sqlite3_finalize);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text16(brut, 1, liste.utf16(), int(liste.size() * sizeof(QChar)), SQLITE_STATIC);
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(brut);
        if (rc != SQLITE_ROW)
            break;
        f(brut);
    }
    if (rc != SQLITE_DONE)
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

// The checksum in column i of the row (stored as a signed integer, the bits
// of the unsigned one); nothing when empty.
std::optional<quint64> sommeDe(sqlite3_stmt *st, int i)
{
    if (sqlite3_column_type(st, i) != SQLITE_INTEGER)
        return std::nullopt;
    return quint64(sqlite3_column_int64(st, i));
}

QVariant enColonne(const std::optional<quint64> &somme)
{
    return somme ? QVariant(qint64(*somme)) : QVariant();
}

} // namespace preferences_sqlite

void Preferences::parcourirLignes(const QString &liste, const std::function<void(const LigneLue &)> &f) const
{
    // Read on the connection's SQLite handle: through QtSql each row would
    // be copied into a value of its own first (200,000 of them for a large
    // organisation's movements).
    preferences_sqlite::parcourirRequete(preferences_sqlite::poignee(QSqlDatabase::database(m_connexion, false)),
        "SELECT rang, valeur, somme FROM lignes WHERE liste = ? ORDER BY rang", liste, [&f](sqlite3_stmt *st) {
            const auto *octets = static_cast<const char *>(sqlite3_column_blob(st, 1));
            const int taille = sqlite3_column_bytes(st, 1);
            f({sqlite3_column_int64(st, 0), std::string_view(octets ? octets : "", size_t(taille)),
                preferences_sqlite::sommeDe(st, 2)});
        });
}

Preferences::LecteurLignes::LecteurLignes(const Preferences &p, const QString &liste)
{
    m_db = preferences_sqlite::poignee(QSqlDatabase::database(p.m_connexion, false));
    if (!m_db)
        throw ErreurStockage(QStringLiteral("Stockage illisible : connexion SQLite introuvable"));
    if (sqlite3_get_autocommit(m_db)) {
        if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw ErreurStockage(QStringLiteral("Stockage illisible : ") + QString::fromUtf8(sqlite3_errmsg(m_db)));
        m_transaction = true;
    }
    try {
        preferences_sqlite::parcourirRequete(m_db,
            "SELECT rang, length(valeur), rowid FROM lignes WHERE liste = ? ORDER BY rang", liste,
            [this](sqlite3_stmt *st) {
                m_reperes.append(
                    {sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1), sqlite3_column_int64(st, 2)});
            });
    } catch (...) {
        // The destructor does not run for an object never made.
        if (m_transaction)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        throw;
    }
}

Preferences::LecteurLignes::~LecteurLignes()
{
    if (m_blob)
        sqlite3_blob_close(m_blob);
    if (m_transaction)
        sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
}

void Preferences::LecteurLignes::lire(const Repere &r, qint64 debut, qint64 n, void *vers)
{
    if (debut < 0 || n < 0 || debut > r.taille || n > r.taille - debut || r.taille > INT_MAX)
        throw ErreurStockage(QStringLiteral("Stockage illisible : ligne plus courte qu'attendu"));
    if (n == 0)
        return;
    int rc = m_blob ? sqlite3_blob_reopen(m_blob, r.id)
                    : sqlite3_blob_open(m_db, "main", "lignes", "valeur", r.id, 0, &m_blob);
    if (rc == SQLITE_OK && sqlite3_blob_bytes(m_blob) != r.taille)
        rc = SQLITE_CORRUPT;
    if (rc == SQLITE_OK)
        rc = sqlite3_blob_read(m_blob, vers, int(n), int(debut));
    if (rc != SQLITE_OK) {
        const QString raison = QString::fromUtf8(sqlite3_errmsg(m_db));
        // A handle whose reopening failed is of no further use.
        if (m_blob)
            sqlite3_blob_close(m_blob);
        m_blob = nullptr;
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + raison);
    }
}

void Preferences::ecrireLignes(const ChangementLignes &c)
{
    executerLot(c.durable, [this, &c]() {
        Requetes &r = requetes();
        for (const QString &liste : c.videes)
            r.videe.executer({liste});
        // One row removed and one added (an operation moving from one list
        // to another): the removed row is rewritten as the added one, the
        // same result with fewer pages written; added instead when it is no
        // longer there.
        const bool reecrire = c.retraits.size() == 1 && c.ajouts.size() == 1;
        if (!reecrire)
            for (const auto &[liste, rang] : c.retraits)
                r.retrait.executer({liste, rang});
        const auto cleDe = [](const ChangementLignes::Ajout &a) {
            return a.cle.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(a.cle);
        };
        using preferences_sqlite::enColonne;
        for (const auto &a : c.ajouts) {
            const QVariant cle = cleDe(a);
            if (reecrire
                && r.reprise.executer(
                       {a.liste, a.rang, cle, a.valeur, enColonne(a.somme), c.retraits[0].first, c.retraits[0].second})
                    > 0)
                continue;
            r.ajout.executer({a.liste, a.rang, cle, a.valeur, enColonne(a.somme)});
        }
        if (c.ajoutsSuivants)
            for (ChangementLignes::Ajout a; c.ajoutsSuivants(a);)
                r.ajout.executer({a.liste, a.rang, cleDe(a), a.valeur, enColonne(a.somme)});
        for (const auto &[liste, n] : c.nombres)
            r.liste.executer({liste, QString::number(n)});
        for (const auto &[cle, texte] : c.textes)
            r.valeur.executer({cle, QStringLiteral("s"), texte});
        // Bound as bytes, stored as text: SQLite reads them as UTF-8.
        for (const auto &t : c.textesUtf8)
            r.texteUtf8.executer({t.cle, t.octets, enColonne(t.somme)});
        for (const auto &s : c.sommesLignes)
            r.sommeLigne.executer({qint64(s.somme), s.liste, s.rang});
        for (const auto &[cle, somme] : c.sommesTextes)
            r.sommeTexte.executer({qint64(somme), cle});
        if (c.sommesPartout)
            r.valeur.executer({kSommesPartout, QStringLiteral("b"), QStringLiteral("1")});
    });
}

bool Preferences::sommesPartout() const
{
    return booleen(kSommesPartout).value_or(false);
}

QStringList Preferences::textesSansSomme() const
{
    QStringList r;
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    if (!q.exec(QStringLiteral("SELECT cle FROM preferences WHERE type = 's' AND somme IS NULL")))
        throw ErreurStockage(QStringLiteral("Stockage illisible : ") + q.lastError().text());
    while (q.next())
        r << q.value(0).toString();
    return r;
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
    std::optional<quint64> somme;
    return texteUtf8(cle, somme);
}

std::optional<std::string> Preferences::texteUtf8(const QString &cle, std::optional<quint64> &somme) const
{
    somme.reset();
    // The store keeps texts in UTF-8: read as bytes, they come as stored,
    // copied once from SQLite's row (a snapshot's text is hundreds of
    // kilobytes: through QtSql it would be copied twice more, fresh memory
    // each time in a process just started).
    std::optional<std::string> texte;
    try {
        preferences_sqlite::parcourirRequete(preferences_sqlite::poignee(QSqlDatabase::database(m_connexion, false)),
            "SELECT type, valeur, somme FROM preferences WHERE cle = ?", cle, [&texte, &somme](sqlite3_stmt *st) {
                const auto *type = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
                if (!type || std::string_view(type) != "s")
                    return;
                const auto *octets = static_cast<const char *>(sqlite3_column_blob(st, 1));
                texte.emplace(octets ? octets : "", size_t(sqlite3_column_bytes(st, 1)));
                somme = preferences_sqlite::sommeDe(st, 2);
            });
    } catch (const ErreurStockage &) {
        // As an absent key, as this reading always answered a failed query.
        somme.reset();
        return std::nullopt;
    }
    return texte;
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

void Preferences::ecrireTexte(const QString &cle, const QString &valeur)
{
    ecrireBrut(cle, QStringLiteral("s"), valeur);
}
void Preferences::ecrireBooleen(const QString &cle, bool valeur)
{
    ecrireBrut(cle, QStringLiteral("b"), valeur ? QStringLiteral("1") : QStringLiteral("0"));
}
void Preferences::ecrireEntier(const QString &cle, qint64 valeur)
{
    ecrireBrut(cle, QStringLiteral("i"), QString::number(valeur));
}
void Preferences::ecrireDecimal(const QString &cle, double valeur)
{
    ecrireBrut(cle, QStringLiteral("d"), QString::number(valeur, 'g', 17));
}

void Preferences::ecrireTextes(const QString &cle, const QStringList &valeur)
{
    ecrireBrut(cle, QStringLiteral("l"),
        QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(valeur)).toJson(QJsonDocument::Compact)));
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
    synchronisation(true);
    QSqlDatabase db = QSqlDatabase::database(m_connexion, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM preferences WHERE cle = ?"));
    q.addBindValue(cle);
    if (!q.exec())
        refus(m_chemin, q.lastError());
}

bool Preferences::contient(const QString &cle) const
{
    return lireBrut(cle).has_value();
}

QStringList Preferences::cles() const
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(m_connexion, false));
    if (q.exec(QStringLiteral("SELECT cle FROM preferences ORDER BY rowid")))
        while (q.next())
            out << q.value(0).toString();
    return out;
}
