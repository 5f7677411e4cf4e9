#pragma once
// The receipt archive of one organisation as its page shows it: the rows of
// the bundle newest first, the counts of the two chips, the filter on rows
// not sent and the search, the texts of each row, and the document a stored
// row reopens as.

#include "base/json.h"
#include "documents/recu.h"

#include <QList>
#include <QString>

namespace archive_recus {

struct LigneArchive
{
    Json ligne; // the archive row
    Json membre; // its member's row, null when unknown
    QString titre; // titre, or "Reçu"
    QString membreTexte; // "7. Awa Diallo", or "Membre"
    QString date; // dd/mm/yyyy of cree_le, or "—"
    QString envoi; // "Envoyé", "Envoyé (SMS)" or "Pas encore envoyé"
    bool envoye = false;
};

struct Vue
{
    int tous = 0;
    int nonEnvoyes = 0;
    QList<LigneArchive> lignes; // after the filter and the search
};

// The page's list for the bundle: its rows "rec" newest first, kept to those
// not sent when nonEnvoyesSeuls, then to those whose member's name or title
// contains the trimmed search text in any letter case.
Vue vue(const Json &bundle, bool nonEnvoyesSeuls, const QString &recherche);

// The receipt a stored row reopens as: its stored text as the body, on the
// same archive row (same id and text); its reference becomes the file name
// made of the old one. membre is the row's member (null when unknown).
DocNuvra docRouvert(const Json &org, const Json &ligne, const Json &membre);

} // namespace archive_recus
