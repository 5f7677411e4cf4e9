/*
 * Assembles the printable sheet of one member as a list of titled blocks, from data already
 * loaded. ficheComplete asks fiche_membre::vue for the member's figures, keeps the movements of
 * the current cycle, then appends blocks in the order they are printed. blocCredits, resumeDevise
 * and tableMouvements each build one kind of block and depend only on their arguments, so they can
 * be called alone. The position block uses the figures of the Vue, while the summaries and the
 * movement table read only the cycle's movements. Blocks whose module is off or whose list is
 * empty are mostly left out.
 */
#include "organisations/fiche.h"

#include "base/horloge.h"
#include "closing/rapports.h"
#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/devises.h"
#include "engine/regles.h"
#include "meetings/alertes.h"
#include "organisations/fiche_membre.h"

namespace fiche {

namespace {

// The typographic minus U+2212 and a space, not the ASCII hyphen; the signs in kResume use the
// same character, so the total line matches the lines above it.
const QString kMoins = QStringLiteral("\u2212 ");

// Takes an amount as a double, as summed from the movements. Loan figures don't pass here:
// blocCredits builds a Montant from them with the loan's own decimals.
QString montantTexte(double montant, const QString &devise, int decimales)
{
    return Montant::texteDe(montant, devise, decimales);
}

// The summary lines of one currency: label, movement type, sign, red.
struct LigneResume
{
    // Holds accented UTF-8 text, so it must be read with fromUtf8, and so must signe, whose minus
    // is not Latin-1. The type is plain ASCII and is read with fromLatin1.
    const char *libelle;
    const char *type;
    const char *signe;
    bool rouge;
};

// The order here is the order of the printed lines. A movement type without an entry is still
// summed by resumeDevise but gets no line from this table. The types marked red are the same five
// as in kFrais, so the red lines add up to the total; a charge added to one list must be added to
// the other.
const LigneResume kResume[] = {
    {"Épargne versée", "epargne", "+ ", false},
    {"Retraits", "retrait", "\u2212 ", false},
    {"Crédits reçus", "decaissement_credit", "", false},
    {"Capital remboursé", "remboursement_capital", "", false},
    {"Intérêts payés", "remboursement_interet", "\u2212 ", true},
    {"Intérêts de retard payés", "interet_retard", "\u2212 ", true},
    {"Pénalités de retard payées", "penalite", "\u2212 ", true},
    {"Sanctions et amendes payées", "sanction", "\u2212 ", true},
    {"Solidarité versée", "solidarite", "\u2212 ", true},
};

// The types whose amount is a charge paid by the member.
const char *const kFrais[] = {"sanction", "penalite", "interet_retard", "remboursement_interet", "solidarite"};

// Not the same set as kFrais: a fine that is only noted (amende_due) is red in the movement table
// although nothing was paid, and solidarite stays uncoloured there.
bool enRougeDansTable(const QString &type)
{
    return type == u"sanction" || type == u"penalite" || type == u"interet_retard" || type == u"remboursement_interet"
        || type == u"amende_due";
}

} // namespace

// One row per loan, in the order received. An empty list gives a block with headers and no rows,
// which is why ficheComplete checks the list first.
BlocDoc blocCredits(const QList<EtatCredit> &etats)
{
    BlocDoc b{.titre = QStringLiteral("Crédits"),
        .entetes = {QStringLiteral("Octroi"), QStringLiteral("Capital"), QStringLiteral("Échéance"),
            QStringLiteral("Reste dû"), QStringLiteral("État")}};
    for (const EtatCredit &e : etats) {
        const QString devise = json::valeurTexte(e.credit, "devise_code");
        // resteDe gives nothing for a loan whose status is settled, and may give 0 for another
        // one. Both count as nothing due: the row then shows "0" and "Soldé", and lateness is not
        // even looked at.
        const std::optional<qint64> reste = fiche_membre::resteDe(e);
        const bool du = reste && *reste != 0;
        QString etat = QStringLiteral("En cours");
        if (!du)
            etat = QStringLiteral("Soldé");
        else if (fiche_membre::enRetard(e))
            etat = recu::rouge(QStringLiteral("En retard"));
        // The cells are plain strings, so the red is carried by the text itself through
        // recu::rouge rather than by a flag as in LigneDoc. *reste is read only when du is true,
        // which implies that it holds a value.
        b.rangees << QStringList{
            credits::dateFr(json::champ(e.credit, "date_octroi")),
            Montant(e.capital, devise, e.decimales).texte(),
            credits::dateFr(json::champ(e.credit, "echeance")),
            du ? recu::rouge(Montant(*reste, devise, e.decimales).texte()) : QStringLiteral("0"),
            etat,
        };
    }
    return b;
}

// Adds up the amounts by type in one pass, then prints the sums in the order of kResume. With
// savings of 50 and 25, interest of 10 and a sanction of 5, the lines carry +75, −10 and −5, and
// the fee total is −15. Without any matching movement the block still has its title and a total of
// zero.
BlocDoc resumeDevise(const Json &mouvementsDuCycle, const QString &devise, int decimales)
{
    QHash<QString, double> sommes;
    const std::string code = u8(devise);
    if (mouvementsDuCycle.is_array())
        for (const Json &m : mouvementsDuCycle)
            if (json::vue(m, "devise_code") == code)
                sommes[json::valeurTexte(m, "type")] += json::nombre(m, "montant");
    BlocDoc b{.titre = QStringLiteral("Résumé de vos mouvements en ") + devise};
    for (const LigneResume &l : kResume) {
        // Adding doubles can leave a tiny remainder (0.1 + 0.2 − 0.3 is not exactly 0), so the sum
        // goes through sansResidu before the test; otherwise a line could appear for an amount
        // that is really nil.
        const double s = credits::sansResidu(sommes.value(QString::fromLatin1(l.type)));
        if (s > 0)
            b.lignes << LigneDoc{.libelle = QString::fromUtf8(l.libelle),
                .valeur = QString::fromUtf8(l.signe) + montantTexte(s, devise, decimales),
                .enRouge = l.rouge};
    }
    // Added from the raw sums and cleaned once at the end, rather than from the printed texts. The
    // line is always shown, but turns red only above zero.
    double frais = 0;
    for (const char *t : kFrais)
        frais += sommes.value(QString::fromLatin1(t));
    frais = credits::sansResidu(frais);
    b.lignes << LigneDoc{.libelle = QStringLiteral("TOTAL DES FRAIS PAYÉS"),
        .valeur = kMoins + montantTexte(frais, devise, decimales),
        .gras = true,
        .enRouge = frais > 0};
    // amende_due is not in kFrais, so noted fines stay outside the fees paid and get their own
    // line, without a minus sign because no money has moved.
    const double notees = credits::sansResidu(sommes.value(QStringLiteral("amende_due")));
    if (notees > 0)
        b.lignes << LigneDoc{.libelle = QStringLiteral("Amendes notées, pas encore payées"),
            .valeur = montantTexte(notees, devise, decimales),
            .enRouge = true};
    return b;
}

// Keeps the order of the list it is given and does not filter by cycle: the caller must do that
// first. The sign and the title come from fiche_membre, so a movement reads the same here as in
// the member's history.
BlocDoc tableMouvements(const Json &mouvementsDuCycle, const std::function<int(const QString &)> &decimales)
{
    BlocDoc b{.titre = QStringLiteral("Mouvements du cycle"),
        .entetes = {QStringLiteral("Date"), QStringLiteral("Opération"), QStringLiteral("Montant")}};
    if (mouvementsDuCycle.is_array())
        for (const Json &m : mouvementsDuCycle) {
            const QString montant = fiche_membre::montantSigne(m, decimales);
            b.rangees << QStringList{credits::dateFr(json::champ(m, "date_mouvement")), fiche_membre::titreMouvement(m),
                enRougeDansTable(json::valeurTexte(m, "type")) ? recu::rouge(montant) : montant};
        }
    // An empty or non-array input gives a sentence under the headers instead of a bare table.
    if (b.rangees.isEmpty())
        b.notes << QStringLiteral("Aucun mouvement.");
    return b;
}

DocNuvra ficheComplete(const Json &org, const DonneesOrg &d, const InfoDevises *devises, const QString &membreId,
    const std::optional<QByteArray> &photo)
{
    using namespace fiche_membre;
    const Decimales dec = decimalesDe(devises);
    // Read once and handed to each calculation below that takes an instant, so that lateness and
    // closing estimates refer to the same moment.
    const QDateTime maintenant = Horloge::maintenant();
    const Vue v = vue(d, devises, membreId, maintenant);
    const Json membre = v.trouve ? v.membre : Json{{"nom_complet", "Membre"}, {"numero", ""}};
    const QString reference = json::texte(org, "devise_reference");
    const QString numero = json::valeurTexte(membre, "numero");
    const QString nom = json::valeurTexte(membre, "nom_complet");
    // Trimmed so that a contact made only of spaces counts as absent, both in the identity block
    // and in the document's contact fields at the end.
    const QString telephone = json::valeurTexte(membre, "telephone").trimmed();
    const QString email = json::valeurTexte(membre, "email").trimmed();
    const std::optional<QString> debut = regles::debutCycle(d.cfg());

    // Without a cycle start, dansCycle accepts every movement and the sheet covers the whole
    // history; the subtitle then says "depuis le début".
    Json duCycle = Json::array();
    for (const Json &m : v.mouvements)
        if (dansCycle(debut, json::valeurTexte(m, "date_mouvement")))
            duCycle.push_back(m);

    QList<BlocDoc> blocs;
    blocs << rapports::situationMembre(org, d, devises, membreId, maintenant).bloc();

    // Identity.
    {
        BlocDoc b{.titre = QStringLiteral("Identité")};
        b.lignes << LigneDoc{.libelle = QStringLiteral("Nom"), .valeur = nom}
                 << LigneDoc{.libelle = QStringLiteral("N° de membre"), .valeur = numero};
        // Name and number are printed even when empty; the optional details go through this
        // helper, which drops the line when the value is empty.
        const auto siPresent = [&b](const QString &libelle, const QString &valeur) {
            if (!valeur.isEmpty())
                b.lignes << LigneDoc{.libelle = libelle, .valeur = valeur};
        };
        siPresent(QStringLiteral("Sexe"), sexe(membre));
        siPresent(QStringLiteral("Téléphone"), telephone);
        siPresent(QStringLiteral("E-mail"), email);
        siPresent(QStringLiteral("Domicile"), json::valeurTexte(membre, "domicile"));
        siPresent(QStringLiteral("Profession"), json::valeurTexte(membre, "profession"));
        blocs << b;
    }

    // Position today.
    {
        BlocDoc b{.titre = QStringLiteral("Situation à ce jour")};
        // These lines depend on the organisation's modules, and their figures are not limited to
        // duCycle: a fine noted before the cycle and still owed must show here.
        if (v.sections.epargne) {
            b.lignes << LigneDoc{.libelle = QStringLiteral("Épargne"),
                .valeur = montantTexte(v.epargne, reference, dec(reference)),
                .gras = true};
            if (v.parts.utilisable())
                b.lignes << LigneDoc{.libelle = QStringLiteral("Parts"),
                    .valeur = QString::number(v.partsDetenues) + QStringLiteral(" part(s) de ")
                        + montantTexte(v.parts.valeur, reference, dec(reference))};
        }
        if (v.sections.credit) {
            // An object of amounts by currency, empty when nothing is owed; hence the red colour
            // follows from it being non-empty, as for the fines below.
            const Json reste = credits::resteDuMembre(membreId, d, dec);
            b.lignes << LigneDoc{.libelle = QStringLiteral("Crédits en cours (reste dû)"),
                .valeur = credits::montantsTexte(reste, dec),
                .enRouge = !reste.empty()};
        }
        if (v.sections.sanctions)
            b.lignes << LigneDoc{.libelle = QStringLiteral("Amendes à payer"),
                .valeur = credits::montantsTexte(v.amendes, dec),
                .enRouge = !v.amendes.empty()};
        blocs << b;
    }

    // The estimated share at the closing, in each currency where the member
    // has savings, something to receive or something still owed.
    for (const SectionCloture &section : rapports::sectionsDe(org, d.vue(), devises, maintenant))
        for (const LigneCloture &ligne : section.lignes)
            if (json::valeurTexte(ligne.membre, "id") == membreId
                && (ligne.epargne > 0 || ligne.aPercevoir > 0 || ligne.resteDu > 0))
                blocs << rapports::blocPartMembre(section, ligne,
                    QStringLiteral("Votre part à la clôture en ") + section.devise
                        + QStringLiteral(" (estimation à ce jour)"));

    // The presences were already limited to the cycle's meetings by comptesPresence. They are only
    // copied from the hash into a JSON object, the form blocPonctualite takes.
    if (v.sections.reunions) {
        Json comptes = Json::object();
        for (auto it = v.presences.cbegin(); it != v.presences.cend(); ++it)
            comptes[u8(it.key())] = it.value();
        blocs << rapports::blocPonctualite(comptes);
    }

    if (!v.credits.isEmpty())
        blocs << blocCredits(v.credits);

    {
        BlocDoc b{.titre = QStringLiteral("Points à suivre")};
        for (const Alerte &a : alertesDuMembre(d, v, devises, membreId))
            b.notes << QStringLiteral("• ") + a.message;
        // Added only when there is at least one alert, so no empty heading is printed.
        if (!b.notes.isEmpty())
            blocs << b;
    }

    // One summary per currency, each with that currency's own decimals, followed by a single table
    // that mixes them all.
    for (const QString &code : rapports::devisesDe(duCycle, reference))
        blocs << resumeDevise(duCycle, code, dec(code));
    blocs << tableMouvements(duCycle, dec);

    // Taken once for both the file name and the archive key. The key joins member id and date, so
    // two sheets of the same member on the same day share one key; changing its form would break
    // that match.
    const QString date = recu::datePourFichier();
    return DocNuvra{
        .titre = QStringLiteral("Fiche du membre n° ") + numero,
        .sousTitre = nom + QStringLiteral(" · ")
            + (debut ? QStringLiteral("cycle depuis le ") + credits::dateFr(*debut) : QStringLiteral("depuis le début"))
            + QStringLiteral(" · ") + recu::maintenant(),
        .orgNom = json::valeurTexte(org, "nom"),
        .fichier = recu::nomFichier(
            QStringLiteral("FICHE DU MEMBRE ") + numero + QStringLiteral(" - ") + nom + QStringLiteral(" - ") + date),
        .blocs = blocs,
        .telephone = telephone.isEmpty() ? std::nullopt : std::optional<QString>(telephone),
        .email = email.isEmpty() ? std::nullopt : std::optional<QString>(email),
        .estRecu = false,
        .avecExcel = true,
        .archive = ArchiveInfo{.orgId = json::valeurTexte(org, "id"),
            .type = QStringLiteral("fiche"),
            .cle = QStringLiteral("fiche|") + membreId + QLatin1Char('|') + date,
            .membreId = membreId},
        .photo = photo,
    };
}

} // namespace fiche
