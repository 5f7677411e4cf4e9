#pragma once
// Member-list readers: pasted text, text files (CSV, tab-separated text,
// vCard, plain lines) and the first sheet of an XLSX workbook become a list
// of persons in the order of the source. Plain functions without input or
// output; their failures rise to the caller. Also the normalisers and the
// duplicate keys that the import review shares with them.
//
// The patterns below follow the usual web conventions: "digit" is 0-9 only,
// "blank" is any Unicode space (U+00A0 and U+202F included, also U+FEFF),
// "letter" is any Unicode letter.

#include "base/json.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace import_membres {

// The largest member-list file read, in bytes (15 Mo).
inline constexpr qint64 kTailleMax = 15'728'640;

// One imported person. No field is ever missing: an absent value is "".
struct PersonneImport
{
    QString nomComplet; // whitespace runs made one space, trimmed
    QString telephone; // cleaned by nettoyerTel
    QString email; // trimmed

    // "nom|téléphone|e-mail"
    QString texte() const;
    bool operator==(const PersonneImport &) const = default;
};

// A person is kept when its trimmed full name has at least 2 characters,
// holds a letter and is not made of invisible characters only.
bool acceptable(const PersonneImport &p);

// How many characters that never belong to a text a text file may hold
// whatever its size.
inline constexpr qsizetype kEtrangersTolere = 8;
// Whether a decoded file is text: at most kEtrangersTolere, or 1 %, of its
// characters are controls other than blanks (NUL included), replacement
// characters, lone surrogates, private-use or unassigned characters. Random
// bytes, a program or an archive are not.
bool estTexte(const QString &texte);

// Strict UTF-8, else Windows-1252; a leading UTF-16 byte-order mark, or a
// NUL in every other byte of the first ones, selects UTF-16. A byte-order
// mark stays at the start of the text.
QString decoderTexte(const QByteArray &octets);

// Every reader below that takes ecartees adds to it the number of rows,
// lines or cards of the source that gave no person (no usable name), so the
// user hears of them.

// Chooses the reader of a text file from its name and content: vCard, then
// CSV/TSV (also any text whose first line holds a TAB), else one person a
// line, else rows.
QList<PersonneImport> lireFichierTexte(const QString &nomFichier, const QString &texte, int *ecartees = nullptr);

// CSV or tab-separated rows (separator guessed on the first line).
QList<QStringList> lireCsvBrut(const QString &texte);

// Rows (with or without a header row) to persons.
QList<PersonneImport> lireTableau(const QList<QStringList> &lignes, int *ecartees = nullptr);

// The first sheet of an XLSX/XLSM workbook to persons. Throws
// ErreurDecodage when the workbook cannot be read (damaged, over the
// reading caps, or with a document type declaration).
QList<PersonneImport> lireClasseur(const QByteArray &octets, int *ecartees = nullptr);

// One row without header, its cells recognised by their look (not filtered
// by the acceptance rule).
PersonneImport devinerCases(const QStringList &ligne);

// A "tel:" value keeps only what comes before its first ";".
QList<PersonneImport> lireVcard(const QString &texte, int *ecartees = nullptr);
QString decoderQP(const QString &texte);

// One person a line (pasted lists and plain text files).
QList<PersonneImport> lireListe(const QString &texte, int *ecartees = nullptr);

QString nettoyerTel(const QString &texte);
QString sansAccent(const QString &texte);
QString cleNom(const QString &texte);

// Duplicate keys. The phone key (digits, the last 9 at most) counts from 6
// digits; the e-mail key is trimmed and lower-cased.
QString cleTelephone(const QString &telephone);
QString cleEmail(const QString &email);

// The duplicate reason of each person, in order (none when it is not a
// duplicate), against the member rows (`telephone`, `email`, `nom_complet`)
// and the persons before it in the list.
QList<std::optional<QString>> doublons(const QList<PersonneImport> &personnes, const Json &membres);

} // namespace import_membres
