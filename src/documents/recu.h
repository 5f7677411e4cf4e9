#pragma once
// The one model of every printable output (DocNuvra made of blocks of
// label/value lines, a table and notes), its plain-text and workbook
// renderings, the members' receipts and their archive rows.
//
// Table cells and notes may begin with marks: "§" bold, "¤" red (burgundy),
// "§¤" or "¤§" both. The marks are never printed.

#include "base/json.h"
#include "platform/backend.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

// One label/value line; its look comes from its two flags, never from marks.
struct LigneDoc
{
    QString libelle = {};
    QString valeur = {};
    bool gras = false;
    bool enRouge = false;
};

// A block, always rendered in this order: title, lines, table, notes.
struct BlocDoc
{
    std::optional<QString> titre = {};
    QList<LigneDoc> lignes = {};
    QStringList entetes = {}; // table header, one text per column
    QList<QStringList> rangees = {}; // table rows; cells may carry marks
    QStringList notes = {}; // may carry marks
};

// What makes a document archivable (a row of recus_archive).
struct ArchiveInfo
{
    QString orgId = {};
    QString type = {}; // credit, remboursement, reunion, sanction, amendes, fiche, rapport_bailleur, recu
    QString cle = {}; // the row id is recu::idStable(cle) unless id is given
    std::optional<QString> membreId = {};
    std::optional<QString> reunionId = {};
    std::optional<QString> id = {};
    std::optional<QString> contenu = {}; // stored text; the plain text when absent
    std::optional<QString> reference = {}; // stored reference; fichier when absent
};

// A document. Builders fill it in one go (designated initialisers) and
// nobody changes it afterwards.
struct DocNuvra
{
    QString titre = {};
    QString sousTitre = {}; // empty when there is none
    QString orgNom = {};
    QString fichier = {}; // file name without extension, made with recu::nomFichier
    QList<BlocDoc> blocs = {};
    std::optional<QString> telephone = {};
    std::optional<QString> email = {};
    bool estRecu = false; // A5 receipt layout
    bool avecExcel = false; // the share sheet offers the workbook
    std::optional<ArchiveInfo> archive = {};
    std::optional<QByteArray> photo = {};
    std::optional<QString> lienVerification = {};
    std::optional<QString> libelleVerification = {};
    // The word for the person the document is about, in the sharing options
    // ("Envoyer par SMS au débiteur" for a private creditor's borrower).
    QString personne = QStringLiteral("membre");

    // Plain text: lines end with a line feed, except the last (brand) line.
    QString texte() const;
};

namespace recu {

// --- Mark-up -------------------------------------------------------------
bool _estGras(const QString &t);
bool _estRouge(const QString &t);
QString sansMarque(const QString &t);
QString rouge(const QString &t);
QStringList ligneTotal(const QStringList &cellules, bool enRouge = false);

// --- Small text helpers --------------------------------------------------
// A name the file system accepts: the nine forbidden characters and control
// characters become "-", blanks are collapsed and trimmed, at most 110
// characters.
QString nomFichier(const QString &t);
QString datePourFichier(); // 2026-03-07
QString maintenant(); // 07/03/2026 à 09:05
QString numeroCourt(const QString &id);
QString _d2(int n);
// "Nuvra · Velmor", then " · " and the maker's contact line when there is one.
QString ligneMarque();

// --- The signed-in account ---------------------------------------------------
// The signed-in account, read from the backend client (none when nobody is
// signed in or no client is installed). Tests may put another source in
// place (an empty function restores the client).
std::optional<Utilisateur> compteConnecte();
void definirCompteConnecte(std::function<std::optional<Utilisateur>()> source);
// The cashier's name printed on receipts: the metadata "nom" when present
// (even empty), else the e-mail, else the empty text.
QString caissierNom();
QString caissierNom(const std::optional<Utilisateur> &compte);

// --- Receipts --------------------------------------------------------------
struct ParamsRecu
{
    QString orgId = {};
    QString orgNom = {};
    Json membre = {}; // row of membres: id, numero, nom_complet, telephone, email
    QString numero = {}; // receipt number (numeroCourt of the first movement or the loan)
    QString titre = {};
    QString type = {};
    QList<LigneDoc> operation = {};
    QList<LigneDoc> avant = {};
    QList<LigneDoc> apres = {};
    QList<LigneDoc> situation = {};
    std::optional<QString> note = {};
    std::optional<QString> cleArchive = {};
    std::optional<QString> reunionId = {};
    QString personne = QStringLiteral("membre"); // "débiteur" for a private creditor's borrower
};
DocNuvra recu(const ParamsRecu &p);

// The MD5 of the key's UTF-8 bytes laid out as a version-4 UUID, so that
// archiving the same document again lands on the same row.
QString idStable(const QString &cle);

// The row of recus_archive for a document that carries an ArchiveInfo
// (throws Erreur otherwise).
Json _ligneArchive(const DocNuvra &doc, bool envoye, const std::optional<QString> &canal = {});

// Queues one operation "recus" with the rows (not sent) of the archivable
// documents, in their order; nothing when none is archivable.
QCoro::Task<> archiverRecus(QString orgId, QList<DocNuvra> docs);
// Queues one operation "recu" with the row marked as sent by canal;
// nothing for a document that is not archivable.
QCoro::Task<> marquerRecuEnvoye(DocNuvra doc, QString canal);

// --- Workbook --------------------------------------------------------------
// The bytes of a one-sheet XLSX workbook ("Fiche") of the document.
QByteArray construireExcel(const DocNuvra &doc);

} // namespace recu
