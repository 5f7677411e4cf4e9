#pragma once
// The device's key-value preferences store: a small layer over SQLite.
// Every write is one transaction, so a crash never loses a write that had
// completed (see ChangementLignes::durable for the one exception). Values are typed (text, boolean, integer, decimal,
// list of texts).

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <string_view>
#include <memory>
#include <optional>
#include <string>

class QSqlDatabase;
struct sqlite3;
struct sqlite3_blob;

class Preferences
{
public:
    // The store in use; opened on first use at the default place (the user's
    // application-data folder, or the file named by NUVRA_PREFERENCES).
    static Preferences &instance();
    // Open (or switch to) the store at path; tests use a temporary file.
    static void ouvrir(const QString &chemin);
    static void fermer();
    static QString cheminParDefaut();
    // The application's own folder (the user's application-data folder),
    // where the store is kept unless NUVRA_PREFERENCES names another file.
    static QString dossierApplication();

    std::optional<QString> texte(const QString &cle) const;
    // The same text as its UTF-8 bytes, read without a UTF-16 copy (large
    // values: the snapshots of organisations).
    std::optional<std::string> texteUtf8(const QString &cle) const;
    // The same, with the checksum written with it (nothing for a text
    // written without one: by an earlier version, or by a plain write).
    std::optional<std::string> texteUtf8(const QString &cle, std::optional<quint64> &somme) const;
    std::optional<bool> booleen(const QString &cle) const;
    std::optional<qint64> entier(const QString &cle) const;
    std::optional<double> decimal(const QString &cle) const;
    std::optional<QStringList> textes(const QString &cle) const;

    // Each throws ErreurStockage when the store refuses the write.
    void ecrireTexte(const QString &cle, const QString &valeur);
    void ecrireBooleen(const QString &cle, bool valeur);
    void ecrireEntier(const QString &cle, qint64 valeur);
    void ecrireDecimal(const QString &cle, double valeur);
    void ecrireTextes(const QString &cle, const QStringList &valeur);
    // Several text values in one transaction: all are kept, or none.
    void ecrireTextesEnsemble(const QList<QPair<QString, QString>> &valeurs);
    void retirer(const QString &cle);

    // --- Lists kept one row per element ---------------------------------
    // A list is named by a key of the store whose value is of its own kind
    // (its number of rows is counted, not kept: a change of a list that
    // already has its key writes the changed rows only); each element is one
    // row of its own, with a rank giving the order and a key naming the
    // element. Changing one element writes that row only. Removing the list's key (retirer)
    // removes its rows too. A text value may also name rows of its own
    // (written with it by ecrireLignes): they go with its key the same way.
    // A value or row may carry a checksum given by its writer: the store
    // keeps it beside the value, gives it back when read, and forgets it
    // whenever the value is written again without one. What it sums is the
    // writer's affair.
    struct Ligne
    {
        qint64 rang = 0;
        QByteArray valeur; // UTF-8 text
        std::optional<quint64> somme = {};
    };
    // The number of rows of the list liste; nothing when the key does not
    // hold a list of rows (absent, or a value of another kind).
    std::optional<qint64> nombreLignes(const QString &liste) const;
    // The rows of liste, by rank.
    QList<Ligne> lignes(const QString &liste) const;
    // The same, each row handed to f as it is read, as a view of its UTF-8
    // bytes valid during the call only (no list of every row held at once,
    // no copy per row: a large list is decoded as it is read).
    struct LigneLue
    {
        qint64 rang = 0;
        std::string_view valeur;
        std::optional<quint64> somme = {};
    };
    void parcourirLignes(const QString &liste, const std::function<void(const LigneLue &)> &f) const;
    // The rows of liste read in parts, straight into the caller's memory: a
    // row of a megabyte is not first copied into a buffer of the store's
    // own. The rows are listed by rank when it is made, and read as they
    // stood then (one read transaction while it lives).
    class LecteurLignes
    {
    public:
        struct Repere
        {
            qint64 rang = 0;
            qint64 taille = 0;
            qint64 id = 0; // the row's own number in the store
        };
        LecteurLignes(const Preferences &p, const QString &liste);
        ~LecteurLignes();
        LecteurLignes(const LecteurLignes &) = delete;
        LecteurLignes &operator=(const LecteurLignes &) = delete;
        const QList<Repere> &reperes() const { return m_reperes; }
        // Copies n bytes of row r from debut into vers; throws ErreurStockage
        // when the store fails or the row is shorter.
        void lire(const Repere &r, qint64 debut, qint64 n, void *vers);

    private:
        sqlite3 *m_db = nullptr;
        sqlite3_blob *m_blob = nullptr;
        bool m_transaction = false;
        QList<Repere> m_reperes;
    };
    // Changes of several lists (and text values) in one transaction, all
    // of them or none; applied in the order: lists emptied, rows removed,
    // rows added, then the lists' keys, the text values and the checksums
    // given to rows and texts that had none.
    struct ChangementLignes
    {
        struct Ajout
        {
            QString liste;
            qint64 rang = 0;
            QString cle;
            QByteArray valeur;
            std::optional<quint64> somme = {};
        };
        struct TexteUtf8
        {
            QString cle;
            QByteArray octets;
            std::optional<quint64> somme = {};
        };
        // The checksum of a row (or of a text value) stored without one,
        // written only when it still has none.
        struct SommeLigne
        {
            QString liste;
            qint64 rang = 0;
            quint64 somme = 0;
        };
        QStringList videes;
        QList<QPair<QString, qint64>> retraits; // list, rank
        QList<Ajout> ajouts;
        // Further rows added after those, made one at a time as they are
        // written: each call fills the next one and gives true, or gives
        // false when there are no more. Its value may be a view of a buffer
        // the next call reuses: a list of 200,000 rows is written without
        // all of their texts held at once.
        std::function<bool(Ajout &)> ajoutsSuivants;
        // list, its number of rows: its key is written when it does not
        // name a list of rows yet.
        QList<QPair<QString, qint64>> nombres;
        QList<QPair<QString, QString>> textes;
        // Text values given as their UTF-8 bytes, kept as text without a
        // UTF-16 copy (large values).
        QList<TexteUtf8> textesUtf8;
        QList<SommeLigne> sommesLignes;
        QList<QPair<QString, quint64>> sommesTextes;
        // Marks the store as one whose writer has given every value and row
        // its checksum (see sommesPartout).
        bool sommesPartout = false;
        // False: committed without waiting for the disk. The change survives
        // the process being killed, but a crash of the machine may undo it
        // (and the changes made since). Only for a change that, undone,
        // gets made again safely.
        bool durable = true;
    };
    void ecrireLignes(const ChangementLignes &changement);

    // Whether a refusal of the store is told as a lack of room on the disk
    // (ErreurDisquePlein), from SQLite's result code and the room left on
    // the store's disk in bytes (negative when unknown): SQLite's "disk
    // full"; an input/output error, or a file that could not be made, with
    // under 1 MiB left; and any of these while the store is being opened
    // (ouverture). Opening writes nothing but the store's journal and
    // shared-memory index, which a full disk refuses as an input/output
    // error, and a user's disk quota the same while the disk shows room.
    static bool manqueDePlace(int code, bool ouverture, qint64 placeLibre);

    // Whether the store was marked (ChangementLignes::sommesPartout) since
    // it got its checksum column: from then on, a value or row without a
    // checksum was not left by an earlier version. A store made by an
    // earlier version loses the mark when it gets the column.
    bool sommesPartout() const;
    // The keys of text values stored without a checksum.
    QStringList textesSansSomme() const;

    bool contient(const QString &cle) const;
    QStringList cles() const;
    QString chemin() const { return m_chemin; }

    Preferences(const Preferences &) = delete;
    Preferences &operator=(const Preferences &) = delete;
    ~Preferences();

private:
    explicit Preferences(const QString &chemin);
    std::optional<std::pair<QString, QString>> lireBrut(const QString &cle) const;
    struct Entree
    {
        QString cle, type, valeur;
    };
    void ecrireBrut(const QString &cle, const QString &type, const QString &valeur);
    // Several writes in one transaction: all of them or none.
    void ecrireLot(const QList<Entree> &entrees);
    // One transaction, committed with the disk flush when durable.
    void executerLot(bool durable, const std::function<void()> &ecritures);
    void synchronisation(bool durable);
    // The statements of every write, prepared once for the connection (a
    // queue of operations moves one row at a time: preparing them anew each
    // time cost more than the write itself).
    struct Requetes;
    Requetes &requetes();

    QString m_chemin;
    QString m_connexion;
    std::unique_ptr<Requetes> m_requetes;
    // The connection's PRAGMA synchronous: FULL (true) or NORMAL. Changed
    // only when a write asks for the other one.
    bool m_complete = true;
};
