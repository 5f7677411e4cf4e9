/*
 * Turns the server's dashboard answer, a JSON object, into what is shown and exported: cards,
 * charts and document links for the screen, a report document, and the same for a list of
 * organisations taken together. The small readers at the top absorb absent or ill-typed fields, so
 * the builders below can ask for a field without checking it first. affichage() and document()
 * read the same answer separately, and an optional funder narrows the fund sections of both. For
 * the consolidated view, totaux() adds the organisations up by currency, and the cards and
 * documentConsolide() present those sums. All functions work on their arguments and keep no state
 * between calls.
 */
#include "donors/tableau_bord.h"

#include "base/erreurs.h"
#include "core/droits.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "donors/portail_bailleur.h"
#include "engine/credits.h"

#include <algorithm>
#include <cmath>

namespace tableau_bord {

// --- Reading -----------------------------------------------------------------

QString compte(const Json &carte, std::string_view cle)
{
    // A null field is shown as "0", so a count is never blank. Where a zero would mislead, callers
    // test renseigne() first.
    const Json &v = json::champ(carte, cle);
    return v.is_null() ? QStringLiteral("0") : json::enTexte(v);
}

double nombre(const Json &carte, std::string_view cle)
{
    // The numeric counterpart of compte(): used for comparisons and sums, while the displayed text
    // comes from compte(), montant() or pourcent().
    return bailleurs::_n(json::champ(carte, cle));
}

QString montant(const Json &carte, std::string_view cle, const QString &devise)
{
    return bailleurs::_montant(json::champ(carte, cle), devise).trimmed();
}

QString pourcent(const Json &carte, std::string_view cle)
{
    // Built on compte(), so a null percentage reads "0 %". Attendance and repayment rows guard
    // against that before calling.
    return compte(carte, cle) + QStringLiteral(" %");
}

bool present(const Json &carte, std::string_view cle)
{
    // Asks whether the key exists, where renseigne() asks whether it holds a value. With "taux":
    // null this is true and renseigne() false, a difference the repayment card depends on.
    return json::trouver(carte, cle) != nullptr;
}

bool renseigne(const Json &carte, std::string_view cle)
{
    return !json::champ(carte, cle).is_null();
}

// Gives an empty list when the field is not an array, and skips elements that are not objects.
// Loops over the result therefore need no check of their own. The elements are copies, independent
// of the answer.
QList<Json> entrees(const Json &carte, std::string_view cle)
{
    QList<Json> r;
    const Json &v = json::champ(carte, cle);
    if (v.is_array())
        for (const Json &e : v)
            if (e.is_object())
                r << e;
    return r;
}

Json sousCarte(const Json &carte, std::string_view cle)
{
    return bailleurs::_m(json::champ(carte, cle));
}

namespace {

QString txt(const Json &carte, std::string_view cle)
{
    return json::valeurTexte(carte, cle);
}

// Without a funder every entry passes. With one, the ids are compared as texts.
bool passeFiltre(const Json &donneur, const std::optional<Json> &bailleur)
{
    return !bailleur || txt(donneur, "id") == txt(*bailleur, "id");
}

bool estHttps(const QString &lien)
{
    return lien.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// "Femmes / hommes", shown only when there is someone to count.
std::optional<QString> femmesHommes(const Json &membres)
{
    // Tests the sum, not each count: 0 women and 5 men gives "0 / 5", while 0 and 0 hides the row.
    if (nombre(membres, "femmes") + nombre(membres, "hommes") <= 0)
        return std::nullopt;
    return compte(membres, "femmes") + QStringLiteral(" / ") + compte(membres, "hommes");
}

} // namespace

// --- The dashboard -------------------------------------------------------------

QString titreDoc(const std::optional<Json> &bailleur)
{
    // Also the start of the exported file's name in document(), so a report for one funder bears
    // that funder's name.
    return bailleur ? QStringLiteral("Rapport à ") + txt(*bailleur, "nom") : kTitre;
}

// Builds the whole screen in one pass over the answer. Cards are appended in reading order:
// members, credits, financed credits, portfolio at risk, repayment, currencies, then funds. A
// section absent from the answer gives no card, rather than a card of zeros.
Affichage affichage(const Json &r, const std::optional<Json> &bailleur)
{
    Affichage a;
    a.entete = txt(r, "organisation") + QStringLiteral(" · situation au ") + credits::dateFr(json::champ(r, "date"));
    // A guest funder sees just some sections, so the note names them; the labels come from the
    // codes in "vues". If that field is not an array the list of names is empty.
    if (json::booleen(r, "bailleur_invite")) {
        QStringList libelles;
        const Json &vues = json::champ(r, "vues");
        if (vues.is_array())
            for (const Json &v : vues)
                libelles << portail_bailleur::libelleOuCode(portail_bailleur::rubriques(), json::enTexte(v));
        a.noteInvite = QStringLiteral("Vous voyez les rubriques que l'organisation vous a ouvertes : ")
            + libelles.join(QStringLiteral(" · ")) + u'.';
    }
    if (present(r, "membres")) {
        const Json m = sousCarte(r, "membres");
        const Json reu = sousCarte(r, "reunions");
        // The last value is 0 here, 1 on the credits card and 2 or more on the currency cards; the
        // other cards leave it at its default.
        CarteChiffres c{QStringLiteral("Membres et réunions"), QStringLiteral("groups"), {}, 0};
        c.rangees << Rangee{QStringLiteral("Membres actifs"), compte(m, "actifs")};
        if (const auto fh = femmesHommes(m))
            c.rangees << Rangee{QStringLiteral("Femmes / hommes"), *fh};
        c.rangees << Rangee{QStringLiteral("Réunions tenues"), compte(reu, "nombre")};
        // Left out when no attendance is known, since "0 %" would say that nobody came.
        if (renseigne(reu, "presence_pct"))
            c.rangees << Rangee{QStringLiteral("Présence moyenne"), pourcent(reu, "presence_pct")};
        a.cartes << c;
    }
    if (present(r, "credits")) {
        const Json cr = sousCarte(r, "credits");
        a.cartes << CarteChiffres{QStringLiteral("Crédits"), QStringLiteral("request_quote"),
            {{QStringLiteral("En cours"), compte(cr, "en_cours")},
                {QStringLiteral("En retard"), compte(cr, "en_retard"), nombre(cr, "en_retard") > 0},
                {QStringLiteral("Soldés"), compte(cr, "soldes")}},
            1};
    }
    for (const Json &e : entrees(r, "credits_finances")) {
        const QString d = txt(e, "devise");
        a.cartes << CarteChiffres{QStringLiteral("Crédits financés par vos fonds (") + d + u')', QStringLiteral("park"),
            {{QStringLiteral("Nombre"), compte(e, "nombre")}, {QStringLiteral("Encours"), montant(e, "encours", d)},
                {QStringLiteral("En retard"), compte(e, "en_retard"), nombre(e, "en_retard") > 0},
                {QStringLiteral("Capital remboursé"), montant(e, "rembourse", d)}}};
    }
    // One card per entry, each entry bearing its own currency. The three rows after the
    // outstanding amount raise their alert independently, so a loan late by a few days can flag
    // the overall rate and leave the 30-day one unflagged.
    for (const Json &e : entrees(r, "portefeuille")) {
        const QString d = txt(e, "devise");
        a.cartes << CarteChiffres{QStringLiteral("Portefeuille à risque (") + d + u')', QStringLiteral("warning"),
            {{QStringLiteral("Encours de crédit"), montant(e, "encours", d)},
                {QStringLiteral("En retard"), montant(e, "en_retard", d), nombre(e, "en_retard") > 0},
                {QStringLiteral("PAR (tout retard)"), pourcent(e, "par_pct"), nombre(e, "par_pct") > 0},
                {QStringLiteral("PAR 30 jours"), pourcent(e, "par30_pct"), nombre(e, "par30_pct") > 0}}};
    }
    for (const Json &e : entrees(r, "remboursement")) {
        // True when the server sent the rate as null, as opposed to not sending it. The row then
        // shows a dash instead of a figure.
        const bool nul = present(e, "taux") && !renseigne(e, "taux");
        a.cartes << CarteChiffres{QStringLiteral("Remboursement (") + txt(e, "devise") + u')',
            QStringLiteral("percent"),
            {{QStringLiteral("Taux de remboursement des montants échus"),
                nul ? QStringLiteral("— %") : pourcent(e, "taux"), nombre(e, "taux") < 95}}};
    }
    // Counts the currency cards so that they follow members (0) and credits (1): the first
    // currency gets 2, the second 3.
    int position = 0;
    for (const Json &e : entrees(r, "devises")) {
        const QString d = txt(e, "devise");
        CarteChiffres c{
            QStringLiteral("Chiffres en ") + d, QStringLiteral("account_balance_wallet"), {}, 2 + position++};
        c.rangees << Rangee{QStringLiteral("Épargne des membres"), montant(e, "epargne", d)}
                  << Rangee{QStringLiteral("Solidarité"), montant(e, "solidarite", d)}
                  << Rangee{QStringLiteral("Encours de crédit"), montant(e, "encours", d)};
        // The alert looks at the late amount and not at the percentage, so a small delay whose
        // rate rounds to 0 % is still flagged.
        if (present(e, "par_pct"))
            c.rangees << Rangee{QStringLiteral("En retard (PAR)"), pourcent(e, "par_pct"), nombre(e, "en_retard") > 0};
        // Needs an actual value, since a null rate would otherwise read "0 %" and raise the alert.
        // The threshold is strict: 94.9 is flagged, 95 is not.
        if (renseigne(e, "taux_remboursement"))
            c.rangees << Rangee{QStringLiteral("Taux de remboursement"), pourcent(e, "taux_remboursement"),
                nombre(e, "taux_remboursement") < 95};
        c.rangees << Rangee{QStringLiteral("Intérêts perçus"), montant(e, "interets", d)}
                  << Rangee{QStringLiteral("Dépenses"), montant(e, "depenses", d)}
                  << Rangee{QStringLiteral("Solde"), montant(e, "solde", d), nombre(e, "solde") < 0};
        a.cartes << c;
    }
    // Read once and walked several times, because fund cards, charts and usage bars go to separate
    // lists. A funder can appear in one and not in another, depending on which of its sub-lists
    // are filled.
    const QList<Json> donneurs = entrees(r, "bailleurs");
    for (const Json &b : donneurs) {
        const QList<Json> fonds = entrees(b, "fonds");
        if (fonds.isEmpty() || !passeFiltre(b, bailleur))
            continue;
        CarteChiffres c{QStringLiteral("Fonds de ") + txt(b, "nom"), QStringLiteral("savings"), {}};
        for (const Json &f : fonds) {
            const QString d = txt(f, "devise");
            // Received, used and remaining are shown as soon as the key exists, even at zero,
            // since a zero there is information. Credit income and repayments to the funder appear
            // only above zero, as many funds have neither.
            if (present(f, "recu"))
                c.rangees << Rangee{QStringLiteral("Reçu"), montant(f, "recu", d)};
            if (present(f, "utilise"))
                c.rangees << Rangee{QStringLiteral("Utilisé"), montant(f, "utilise", d)};
            if (nombre(f, "retours_credits") > 0)
                c.rangees << Rangee{QStringLiteral("Revenu des crédits"), montant(f, "retours_credits", d)};
            if (nombre(f, "rembourse") > 0)
                c.rangees << Rangee{QStringLiteral("Remboursé au bailleur"), montant(f, "rembourse", d)};
            if (present(f, "reste"))
                c.rangees << Rangee{QStringLiteral("Reste"), montant(f, "reste", d), nombre(f, "reste") < 0};
        }
        a.cartes << c;
    }
    for (const Json &b : donneurs) {
        const QList<Json> mois = entrees(b, "evolution");
        if (mois.isEmpty() || !passeFiltre(b, bailleur))
            continue;
        QStringList devises;
        // Collects the distinct currencies in order of first appearance. Amounts in different
        // currencies cannot share a scale, so each currency gets its own chart.
        for (const Json &m : mois)
            if (!devises.contains(txt(m, "devise")))
                devises << txt(m, "devise");
        for (const QString &d : devises) {
            Evolution ev{QStringLiteral("Évolution du fonds de ") + txt(b, "nom") + QStringLiteral(" (") + d
                    + QStringLiteral(", 12 derniers mois)"),
                {}, {}, {}};
            // The three lists grow together, so index i is the same month in mois, recu and
            // utilise. With rows January CDF, January USD and February CDF, the CDF chart has two
            // points and the USD one has a single point. A month without a row for a currency
            // leaves no gap.
            for (const Json &m : mois)
                if (txt(m, "devise") == d) {
                    ev.mois << txt(m, "mois");
                    ev.recu << nombre(m, "recu");
                    ev.utilise << nombre(m, "utilise");
                }
            a.evolutions << ev;
        }
    }
    for (const Json &b : donneurs) {
        const QList<Json> usages = entrees(b, "utilisation");
        if (usages.isEmpty() || !passeFiltre(b, bailleur))
            continue;
        Utilisation u{QStringLiteral("Utilisation du fonds de ") + txt(b, "nom"), {}};
        // All currencies of a funder share one list of bars here, hence the currency in each
        // label: the same category in two currencies gives two distinct bars.
        for (const Json &x : usages)
            u.barres << qMakePair(
                txt(x, "categorie") + QStringLiteral(" (") + txt(x, "devise") + u')', nombre(x, "montant"));
        a.utilisations << u;
    }
    for (const Json &doc : entrees(r, "documents")) {
        QStringList sous{portail_bailleur::libelleOuCode(portail_bailleur::categories(), txt(doc, "categorie"))};
        for (const char *cle : {"periode", "texte"})
            if (!txt(doc, cle).isEmpty())
                sous << txt(doc, cle);
        // Drops an empty category label, which would otherwise leave a separator with nothing
        // before it. QString() compares equal to any empty string, so one call is enough.
        sous.removeAll(QString());
        const QString lien = txt(doc, "lien");
        // A document whose link is not https stays in the list, with its title and details but
        // without a link to open.
        a.documents << DocumentPartage{txt(doc, "titre"), sous.join(QStringLiteral(" · ")),
            estHttps(lien) ? std::optional<QString>(lien) : std::nullopt};
    }
    if (!donneurs.isEmpty()) {
        CarteChiffres c{QStringLiteral("Fonds reçus des bailleurs"), QStringLiteral("handshake"), {}};
        // An amount that is not filled in shows a dash: unlike a zero, it does not claim that
        // nothing was given.
        for (const Json &b : donneurs)
            c.rangees << Rangee{
                txt(b, "nom"), renseigne(b, "montant") ? montant(b, "montant", txt(b, "devise")) : QStringLiteral("—")};
        a.fondsRecus = c;
    }
    a.partager = bailleur ? QStringLiteral("Envoyer le rapport (PDF, Excel ou texte)") : kPartager;
    return a;
}

QString noteHorsLigne(const Json &reponse)
{
    // The date is the one carried by the answer being shown, not today's, so the reader knows how
    // old the figures are.
    return QStringLiteral("Chiffres du ") + credits::dateFr(json::champ(reponse, "date"))
        + QStringLiteral(". Tire vers le bas pour actualiser.");
}

QString texteEchec(const std::exception_ptr &erreur)
{
    // The raw error text is searched for the missing server procedure first, because the remedy
    // differs: installing a script, not finding a connection. Other errors get their readable form
    // and the reminder that a first load needs Internet.
    if (horsligne::procedureAbsente(texteErreur(erreur), QStringLiteral("tableau_bailleur")))
        return QStringLiteral(
            "Le serveur n'a pas encore le tableau de bord : exécute d'abord le script SQL v0.17 dans Supabase.");
    return horsligne::lisible(erreur)
        + QStringLiteral("\nLe tableau de bord est calculé par le serveur : il faut Internet la première fois.");
}

// The result feeds the bailleur parameter of titreDoc(), affichage() and document(), where nullopt
// means no filter and the general title.
std::optional<Json> bailleurDe(const Json &org)
{
    const Json &b = json::champ(org, "bailleur");
    if (!b.is_object())
        return std::nullopt;
    return b;
}

QString cleCopie(const QString &orgId)
{
    // The organisation's id is part of the key, so the copies of two organisations do not
    // overwrite each other.
    return QStringLiteral("tableau_") + orgId;
}

DocNuvra document(const Json &r, const Json &org, const std::optional<Json> &bailleur)
{
    // Unlike the screen, the members and credits blocks are written whether or not the answer has
    // those sections; missing counts then print as "0". Currency and fund blocks still depend on
    // their entries.
    QList<BlocDoc> blocs;
    {
        const Json m = sousCarte(r, "membres");
        const Json reu = sousCarte(r, "reunions");
        BlocDoc b{.titre = QStringLiteral("Membres et réunions")};
        b.lignes << LigneDoc{QStringLiteral("Membres actifs"), compte(m, "actifs"), true};
        if (const auto fh = femmesHommes(m))
            b.lignes << LigneDoc{QStringLiteral("Femmes / hommes"), *fh};
        b.lignes << LigneDoc{QStringLiteral("Réunions tenues"), compte(reu, "nombre")};
        if (renseigne(reu, "derniere"))
            b.lignes << LigneDoc{QStringLiteral("Dernière réunion"), credits::dateFr(json::champ(reu, "derniere"))};
        if (renseigne(reu, "presence_pct"))
            b.lignes << LigneDoc{QStringLiteral("Présence moyenne"), pourcent(reu, "presence_pct")};
        blocs << b;
    }
    {
        const Json cr = sousCarte(r, "credits");
        BlocDoc b{.titre = QStringLiteral("Crédits")};
        b.lignes << LigneDoc{QStringLiteral("En cours"), compte(cr, "en_cours")}
                 << LigneDoc{QStringLiteral("En retard"), compte(cr, "en_retard"), false, nombre(cr, "en_retard") > 0}
                 << LigneDoc{QStringLiteral("Soldés"), compte(cr, "soldes")};
        // Printed only above zero, so the alert can be a constant true.
        if (nombre(cr, "impayes") > 0)
            b.lignes << LigneDoc{QStringLiteral("Impayés"), compte(cr, "impayes"), false, true};
        blocs << b;
    }
    for (const Json &e : entrees(r, "devises")) {
        const QString d = txt(e, "devise");
        BlocDoc b{.titre = QStringLiteral("Chiffres en ") + d};
        b.lignes << LigneDoc{QStringLiteral("Épargne des membres"), montant(e, "epargne", d), true}
                 << LigneDoc{QStringLiteral("Caisse de solidarité"), montant(e, "solidarite", d)}
                 << LigneDoc{QStringLiteral("Amendes et pénalités perçues"), montant(e, "amendes", d)}
                 << LigneDoc{QStringLiteral("Crédits accordés"), montant(e, "decaisse", d)}
                 << LigneDoc{QStringLiteral("Capital remboursé"), montant(e, "rembourse", d)}
                 << LigneDoc{QStringLiteral("Encours de crédit"), montant(e, "encours", d), true}
                 << LigneDoc{QStringLiteral("Portefeuille en retard (PAR)"),
                        montant(e, "en_retard", d) + QStringLiteral(" · ") + pourcent(e, "par_pct"), false,
                        nombre(e, "en_retard") > 0}
                 << LigneDoc{QStringLiteral("Intérêts perçus"), montant(e, "interets", d)}
                 << LigneDoc{QStringLiteral("Dépenses"), montant(e, "depenses", d)};
        if (nombre(e, "prets_recus") > 0)
            b.lignes << LigneDoc{QStringLiteral("Prêts reçus"), montant(e, "prets_recus", d)};
        b.lignes << LigneDoc{QStringLiteral("Solde (entrées − sorties)"), montant(e, "solde", d), true};
        blocs << b;
    }
    const QList<Json> donneurs = entrees(r, "bailleurs");
    for (const Json &bl : donneurs) {
        // Same filter as on the screen, so the report and the cards cover the same funds. Here
        // received, used and remaining are printed for every fund, without testing for the key.
        const QList<Json> fonds = entrees(bl, "fonds");
        if (fonds.isEmpty() || !passeFiltre(bl, bailleur))
            continue;
        BlocDoc b{.titre = QStringLiteral("Fonds de ") + txt(bl, "nom")};
        for (const Json &f : fonds) {
            const QString d = txt(f, "devise");
            b.lignes << LigneDoc{QStringLiteral("Reçu (") + d + u')', montant(f, "recu", d)}
                     << LigneDoc{QStringLiteral("Utilisé (dépenses, crédits)"), montant(f, "utilise", d)};
            if (nombre(f, "retours_credits") > 0)
                b.lignes << LigneDoc{QStringLiteral("Revenu des crédits remboursés"), montant(f, "retours_credits", d)};
            if (nombre(f, "rembourse") > 0)
                b.lignes << LigneDoc{QStringLiteral("Remboursé au bailleur"), montant(f, "rembourse", d)};
            b.lignes << LigneDoc{QStringLiteral("Reste disponible"), montant(f, "reste", d), true};
        }
        blocs << b;
    }
    if (!donneurs.isEmpty()) {
        BlocDoc b{.titre = QStringLiteral("Fonds reçus des bailleurs"),
            .entetes = {QStringLiteral("Bailleur"), QStringLiteral("Nature"), QStringLiteral("Montant"),
                QStringLiteral("Octroi"), QStringLiteral("Fin")}};
        for (const Json &bl : donneurs) {
            const QString nature = txt(bl, "nature");
            // An unknown nature has no short label; the code itself is then printed rather than an
            // empty cell.
            const QString courte = bailleurs::natureCourte(nature);
            // Missing values give empty strings instead of being skipped: each row must keep five
            // cells to stay under the five headings.
            b.rangees << QStringList{txt(bl, "nom"), courte.isEmpty() ? nature : courte,
                renseigne(bl, "montant") ? montant(bl, "montant", txt(bl, "devise")) : QString(),
                present(bl, "date_octroi") ? credits::dateFr(json::champ(bl, "date_octroi")) : QString(),
                present(bl, "date_fin") ? credits::dateFr(json::champ(bl, "date_fin")) : QString()};
        }
        blocs << b;
    }
    {
        BlocDoc b;
        b.notes << QStringLiteral(
            "Chiffres calculés par le serveur NUVRA à partir de toutes les opérations enregistrées (les "
            "opérations annulées ne comptent pas).")
                << QStringLiteral("Ce document ne contient aucune donnée personnelle des membres.");
        if (bailleur && !txt(*bailleur, "objet").isEmpty())
            b.notes << QStringLiteral("Objet du financement : ") + txt(*bailleur, "objet");
        blocs << b;
    }

    QStringList sous;
    if (bailleur)
        sous << QStringLiteral("Pour : ") + txt(*bailleur, "nom");
    sous << QStringLiteral("Situation au ") + credits::dateFr(json::champ(r, "date"));
    // The name in the answer wins; the one from the local organisation record serves when the
    // answer has none.
    const QString orgNom = renseigne(r, "organisation") ? txt(r, "organisation") : txt(org, "nom");
    std::optional<ArchiveInfo> archive;
    static const QStringList gestion = {QStringLiteral("proprietaire"), QStringLiteral("president"),
        QStringLiteral("secretaire"), QStringLiteral("tresorier")};
    // An archive entry is prepared under two conditions: the report is for one funder, and the
    // user's role is one of the four listed. In other cases archive stays empty and the document
    // is produced all the same.
    if (bailleur && gestion.contains(equipe::monRole(org))) {
        const QString id = txt(*bailleur, "id");
        // The key joins the funder's id and today's date, so two reports for the same funder on
        // one day have the same key, and one made the next day has another.
        archive = ArchiveInfo{.orgId = txt(org, "id"),
            .type = QStringLiteral("rapport_bailleur"),
            .cle = QStringLiteral("rapport_bailleur:") + id + u':' + credits::jour(credits::aujourdhui()),
            .reference = id};
    }
    return DocNuvra{.titre = bailleur ? QStringLiteral("Rapport au bailleur") : kTitre,
        .sousTitre = sous.join(QStringLiteral(" · ")),
        .orgNom = orgNom,
        .fichier = recu::nomFichier(
            titreDoc(bailleur) + QStringLiteral(" - ") + orgNom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true,
        .archive = archive};
}

// --- The consolidated report -----------------------------------------------------

QList<QPair<QString, Totaux>> totaux(const Json &liste)
{
    // A list of pairs, not a map, so currencies keep the order in which they are first met, and
    // the cards and document tables follow it. If one organisation has CDF 100 and another CDF 50
    // and USD 10, the result is CDF 150 then USD 10. Amounts of different currencies are never
    // added together.
    QList<QPair<QString, Totaux>> r;
    if (!liste.is_array())
        return r;
    for (const Json &o : liste)
        for (const Json &e : entrees(o, "devises")) {
            const QString code = txt(e, "devise");
            auto it = std::find_if(r.begin(), r.end(), [&](const auto &p) { return p.first == code; });
            // insert() may move the list's storage, so the iterator it returns replaces the old
            // one before the sums are written through it.
            if (it == r.end())
                it = r.insert(r.end(), qMakePair(code, Totaux{}));
            it->second.epargne += nombre(e, "epargne");
            it->second.encours += nombre(e, "encours");
            it->second.en_retard += nombre(e, "en_retard");
            it->second.solde += nombre(e, "solde");
            it->second.fonds_recus += nombre(e, "fonds_recus");
        }
    return r;
}

qint64 membresActifs(const Json &liste)
{
    // Summed as double because nombre() returns one, then cut to a whole number at the end. Each
    // organisation counts once, whatever number of currencies it uses.
    double n = 0;
    if (liste.is_array())
        for (const Json &o : liste)
            n += nombre(sousCarte(o, "membres"), "actifs");
    return qint64(std::trunc(n));
}

QString enteteConsolide(const Json &liste)
{
    // Anything but an array counts as zero organisations. The date is today's, as the list holds
    // one answer per organisation and no date of its own.
    return QString::number(liste.is_array() ? liste.size() : 0) + QStringLiteral(" organisation(s) · situation au ")
        + credits::dateFr(credits::jour(credits::aujourdhui()));
}

namespace {
QString argent(double v, const QString &code)
{
    // The sum is wrapped in a Json because _montant() takes one; computed totals thus get the same
    // formatting as the amounts read by montant().
    return bailleurs::_montant(Json(v), code).trimmed();
}
} // namespace

// Returns the card's title and its body; the line break splits the body into savings and
// outstanding credit, then late amount and balance.
QPair<QString, QString> carteTotal(const QString &d, const Totaux &t)
{
    return {QStringLiteral("Total en ") + d,
        QStringLiteral("Épargne ") + argent(t.epargne, d) + QStringLiteral(" · Encours ") + argent(t.encours, d)
            + QStringLiteral("\nEn retard ") + argent(t.en_retard, d) + QStringLiteral(" · Solde ")
            + argent(t.solde, d)};
}

QPair<QString, QString> carteOrganisation(const Json &o)
{
    // The first line is the member count, followed by one line per currency, so an organisation
    // without figures still shows its members.
    QStringList lignes{compte(sousCarte(o, "membres"), "actifs") + QStringLiteral(" membre(s)")};
    for (const Json &e : entrees(o, "devises")) {
        const QString d = txt(e, "devise");
        lignes << d + QStringLiteral(" : épargne ") + montant(e, "epargne", d) + QStringLiteral(", PAR ")
                + pourcent(e, "par_pct");
    }
    return {txt(o, "organisation"), lignes.join(u'\n')};
}

// The rate over all organisations is computed from the summed amounts, not by averaging their
// rates. With 10 late out of 100 in one and 0 out of 900 in another, it is 10 * 100 / 1000, so 1
// percent, where the average would say 5. Without outstanding credit it returns "0" and avoids
// dividing by zero.
QString parTotal(const Totaux &t)
{
    if (t.encours <= 0)
        return QStringLiteral("0");
    return QString::fromStdString(credits::texteFixe(t.en_retard * 100 / t.encours, 1));
}

// Goes from the general to the particular: the overall counts, a block of totals per currency,
// then a table per currency with one row per organisation.
DocNuvra documentConsolide(const Json &liste)
{
    const QList<QPair<QString, Totaux>> tot = totaux(liste);
    QList<BlocDoc> blocs;
    blocs << BlocDoc{.titre = QStringLiteral("Ensemble"),
        .lignes = {{QStringLiteral("Organisations"), QString::number(liste.is_array() ? liste.size() : 0)},
            {QStringLiteral("Membres actifs"), QString::number(membresActifs(liste)), true}}};
    for (const auto &[d, t] : tot)
        blocs << BlocDoc{.titre = QStringLiteral("Total en ") + d,
            .lignes = {{QStringLiteral("Épargne des membres"), argent(t.epargne, d), true},
                {QStringLiteral("Encours de crédit"), argent(t.encours, d)},
                {QStringLiteral("En retard (PAR)"),
                    argent(t.en_retard, d) + QStringLiteral(" · ") + parTotal(t) + QStringLiteral(" %"), false,
                    t.en_retard > 0},
                {QStringLiteral("Fonds reçus des bailleurs"), argent(t.fonds_recus, d)},
                {QStringLiteral("Solde"), argent(t.solde, d), true}}};
    // A second walk over the currencies, so that all the totals come before the first table.
    for (const auto &[d, t] : tot) {
        BlocDoc b{.titre = QStringLiteral("Par organisation (") + d + u')',
            .entetes = {QStringLiteral("Organisation"), QStringLiteral("Membres"), QStringLiteral("Épargne"),
                QStringLiteral("Encours"), QStringLiteral("PAR"), QStringLiteral("Solde")}};
        // An organisation appears in the table of each currency it has figures in, with the same
        // member count every time. The Membres columns must therefore not be added across tables;
        // membresActifs() gives the true total.
        if (liste.is_array())
            for (const Json &o : liste)
                for (const Json &e : entrees(o, "devises"))
                    if (txt(e, "devise") == d)
                        b.rangees << QStringList{txt(o, "organisation"), compte(sousCarte(o, "membres"), "actifs"),
                            montant(e, "epargne", d), montant(e, "encours", d), pourcent(e, "par_pct"),
                            montant(e, "solde", d)};
        blocs << b;
    }
    blocs << BlocDoc{
        .notes = {QStringLiteral("Chiffres calculés par le serveur NUVRA (opérations annulées exclues). Aucune "
                                 "donnée personnelle des membres.")}};
    return DocNuvra{.titre = QStringLiteral("Rapport consolidé"),
        .sousTitre = enteteConsolide(liste),
        .orgNom = QStringLiteral("NUVRA"),
        .fichier = recu::nomFichier(QStringLiteral("Rapport consolidé - ") + recu::datePourFichier()),
        .blocs = blocs,
        .estRecu = false,
        .avecExcel = true};
}

QString texteEchecConsolide(const std::exception_ptr &erreur)
{
    // Same split as texteEchec(), with the procedure of the consolidated view: a server lacking it
    // calls for a script, other errors for a connection.
    if (horsligne::procedureAbsente(texteErreur(erreur), QStringLiteral("tableau_consolide")))
        return QStringLiteral(
            "Le serveur n'a pas encore la vue consolidée : exécute d'abord le script SQL v0.18 dans Supabase.");
    return horsligne::lisible(erreur)
        + QStringLiteral("\nLe rapport consolidé est calculé par le serveur : il faut Internet.");
}

} // namespace tableau_bord
