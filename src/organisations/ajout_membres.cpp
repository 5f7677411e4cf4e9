/*
 * Works out the room left in a group and the next member number, and turns a file or pasted text
 * into a Lecture: the people found, plus what the reader reports in ecartees. lireFichier bounds
 * the size, reads the bytes and hands them to lireOctets, which picks a reader by file extension.
 * Reading failures come out as Refus with a sentence to show. The Suivi callback receives the
 * progress in thousandths and can stop the work by answering false.
 */
#include "organisations/ajout_membres.h"

#include "base/erreurs.h"
#include "core/horsligne.h"
#include "engine/regles.h"
#include "organisations/liste_membres.h"
#include "platform/lecture_bornee.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace ajout_membres {

namespace {

qint64 maximum(const Json &org, const Json &bundle)
{
    return ConfigGroupe::de(json::carte(bundle, "cfg"), regles::typeCodeDe(org)).membresMax;
}

} // namespace

// No value means no limit, not a full group; a full one gives 0. With a maximum of 25 and 27
// active members, std::max stops the result at 0 instead of -2.
std::optional<qint64> placesLibres(const Json &org, const Json &bundle)
{
    const qint64 max = maximum(org, bundle);
    if (max < 1)
        return std::nullopt;
    return std::max<qint64>(0, max - liste_membres::nombreActifs(json::champ(bundle, "m")));
}

QString titreLimite()
{
    return QStringLiteral("Nombre maximum de membres atteint");
}

QString texteLimite(const Json &org, const Json &bundle)
{
    const bool avec = regles::typeCodeDe(org) == QLatin1String("avec");
    return QStringLiteral(
        "Ce groupe a déjà %1 membres actifs sur %2 au maximum%3. La limite se change dans « Réglages protégés ».")
        .arg(liste_membres::nombreActifs(json::champ(bundle, "m")))
        .arg(maximum(org, bundle))
        .arg(avec ? QStringLiteral(" (règle des AVEC)") : QString());
}

qint64 prochainNumero(const Json &membres)
{
    // Gaps are not filled: 1, 2 and 9 give 10. A list that is empty or not an array gives 1.
    qint64 max = 0;
    if (membres.is_array())
        for (const Json &m : membres) {
            // Numbers are read as numbers (a text too) and made whole.
            const double v = regles::_d(json::champ(m, "numero"));
            // Converting NaN or an infinity to qint64 is undefined, so such a number is skipped.
            // 7.9 counts as 7.
            if (std::isfinite(v))
                max = std::max(max, qint64(std::trunc(v)));
        }
    return max + 1;
}

GenreFichier genreFichier(const QString &nomFichier)
{
    const QString nom = nomFichier.toLower();
    if (nom.endsWith(QLatin1String(".xlsx")) || nom.endsWith(QLatin1String(".xlsm")))
        return GenreFichier::Classeur;
    if (nom.endsWith(QLatin1String(".xls")))
        return GenreFichier::AncienExcel;
    // Any other extension, or none, is tried as text; lireOctets then refuses contents that do not
    // pass for text.
    return GenreFichier::Texte;
}

namespace {

// Tells the step reached; stops the reading when asked.
void avancer(const Suivi &suivi, int milliemes)
{
    // With no callback the reading cannot be interrupted.
    if (suivi && !suivi(milliemes))
        throw LectureInterrompue{};
}

} // namespace

QString messagePasTexte()
{
    return QStringLiteral(
        "Ce fichier n'est pas une liste lisible : choisis un fichier texte (CSV, TXT, vCard) ou un classeur "
        "Excel (.xlsx).");
}

Lecture lireOctets(const QString &nomFichier, const QByteArray &octets, const Suivi &suivi)
{
    Lecture l;
    try {
        switch (genreFichier(nomFichier)) {
        case GenreFichier::Classeur: l.personnes = import_membres::lireClasseur(octets, &l.ecartees); break;
        case GenreFichier::AncienExcel:
            throw Refus(
                QStringLiteral("Ancien format Excel (.xls) : enregistre-le en .xlsx ou en .csv, puis réessaie."));
        case GenreFichier::Texte: {
            const QString texte = import_membres::decoderTexte(octets);
            avancer(suivi, 300);
            // Checked before parsing, so that a binary file gets a clear refusal rather than a
            // meaningless list.
            if (!import_membres::estTexte(texte))
                throw Refus(messagePasTexte());
            l.personnes = import_membres::lireFichierTexte(nomFichier.toLower(), texte, &l.ecartees);
            break;
        }
        }
    } catch (const Refus &) {
        // Rethrown as it is, so that the general handler below cannot put its own words before the
        // sentence.
        throw;
    } catch (const LectureInterrompue &) {
        // A stop asked by the caller must not turn into an unreadable-file message.
        throw;
    } catch (const ErreurDecodage &e) {
        // The reader says what is wrong with the workbook ("Classeur
        // illisible : …"): its own words help more than a general sentence.
        throw Refus(e.message());
    } catch (const std::exception &e) {
        throw Refus(QStringLiteral("Fichier illisible : ") + horsligne::lisible(e));
    }
    avancer(suivi, 800);
    return l;
}

Lecture lireFichier(const QString &chemin, const Suivi &suivi)
{
    const QFileInfo info(chemin);
    // Refuses a large file before reading it. The size may change afterwards, so the bounded read
    // below applies the same cap again.
    if (info.exists() && info.size() > import_membres::kTailleMax)
        throw Refus(QStringLiteral("Fichier trop lourd (15 Mo au plus)."));
    std::optional<QByteArray> octets;
    try {
        octets = lecture_bornee::lire(chemin, import_membres::kTailleMax);
    } catch (const Erreur &e) {
        throw Refus(QStringLiteral("Fichier illisible : ") + e.message());
    }
    if (!octets)
        throw Refus(QStringLiteral("Fichier trop lourd (15 Mo au plus)."));
    avancer(suivi, 100);
    return lireOctets(info.fileName(), *octets, suivi);
}

Lecture lireTexteColle(const QString &texte)
{
    Lecture l;
    l.personnes = import_membres::lireListe(texte, &l.ecartees);
    return l;
}

QString sourceFichier(const QString &nomFichier)
{
    return QStringLiteral("fichier ") + nomFichier;
}

QString sourceListe()
{
    return QStringLiteral("liste collée");
}

QString messageAucun(const QString &source)
{
    return QStringLiteral("Aucune personne trouvée (") + source
        + QStringLiteral("). Vérifie le contenu : il faut au moins un nom par personne.");
}

QString coller(const QString &champ, const QString &pressePapiers)
{
    if (pressePapiers.isEmpty())
        return champ;
    // Pasted text starts on a new line, so the last name already typed and the first one pasted
    // stay separate.
    return champ.isEmpty() ? pressePapiers : champ + QLatin1Char('\n') + pressePapiers;
}

QString filtreFichiers()
{
    return QStringLiteral("Listes de membres (*.csv *.tsv *.txt *.vcf *.vcard *.xlsx *.xlsm);;Tous les fichiers (*)");
}

} // namespace ajout_membres
