#pragma once
// Adding members: the group's free places, the maximum-reached text, the
// next member number, reading a chosen member-list file, and the texts of
// the add flow. Plain functions; the flow with its sheet and dialogs is in
// organisations/ui/ajout_membres_ui.h.

#include "base/json.h"
#include "organisations/import_membres.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace ajout_membres {

// The free member places of the organisation (bundle: its data bundle), or
// none when the group has no maximum. Never below 0.
std::optional<qint64> placesLibres(const Json &org, const Json &bundle);

// The maximum-reached dialog's title and text.
QString titreLimite();
QString texteLimite(const Json &org, const Json &bundle);

// The largest member number plus 1 (a missing number counts as 0), 1 when
// there is no member.
qint64 prochainNumero(const Json &membres);

enum class GenreFichier { Classeur, AncienExcel, Texte };
// Decided on the lower-cased file name.
GenreFichier genreFichier(const QString &nomFichier);

// What a file or a pasted list gave: the persons, and how many rows, lines or
// cards gave nobody.
struct Lecture
{
    QList<import_membres::PersonneImport> personnes;
    int ecartees = 0;
};

// The progress of a reading, in thousandths, told at each of its steps (the
// reading runs away from the window); false from it stops the reading with
// LectureInterrompue. May be empty.
using Suivi = std::function<bool(int milliemes)>;
struct LectureInterrompue
{};

// Reads the chosen file: its size is checked before anything is read, then
// it is read (never more than the limit) as a workbook or as text. Every
// failure is thrown as a Refus holding the sentence for the user: "Fichier
// trop lourd (15 Mo au plus).", the old Excel format, messagePasTexte() for
// bytes that are no text (random bytes, a program, an archive), the
// reader's own reason for a damaged workbook, "Fichier illisible : …"
// otherwise.
Lecture lireFichier(const QString &chemin, const Suivi &suivi = {});
// The same from bytes already read (nomFichier decides the kind).
Lecture lireOctets(const QString &nomFichier, const QByteArray &octets, const Suivi &suivi = {});
Lecture lireTexteColle(const QString &texte);
QString messagePasTexte();

// The review's source labels.
QString sourceFichier(const QString &nomFichier);
QString sourceListe();

// "Aucune personne trouvée (<source>). Vérifie le contenu : …"
QString messageAucun(const QString &source);

// The pasted-list field after "Coller": its text, a line break when it was
// not empty, then the clipboard text (unchanged when the clipboard holds no
// text).
QString coller(const QString &champ, const QString &pressePapiers);

// The file dialog's filter: the member-list kinds first, then every file
// (an old .xls still gets its own message).
QString filtreFichiers();

} // namespace ajout_membres
