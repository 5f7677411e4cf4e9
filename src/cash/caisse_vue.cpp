/*
 * Turns the sums of caisse.h into the French texts of the cash page, and turns what the user
 * enters for a transfer or a new cash box into rows. vueCaisse has sommesCaisse compute the sums
 * once, then builds the currency cards, the funds, the boxes and the expense list from that one
 * result. For a transfer, candidatsTransfert narrows the list, majCanal sets the payment channel
 * from the two sides, and deciderTransfert yields either a refusal or a pair of linked rows. A
 * balance held at the limit is shown as "inconnu" with a warning, never as a figure.
 */
#include "cash/caisse_vue.h"

#include "core/droits.h"
#include "engine/credits.h"
#include "engine/devises.h"

#include <QHash>

#include <algorithm>

namespace caisse {

namespace {

// Only an explicit boolean false makes a row inactive: a missing, null or non-boolean "actif"
// counts as active.
bool estActive(const Json &ligne)
{
    const Json &a = json::champ(ligne, "actif");
    return !(a.is_boolean() && !a.get<bool>());
}

QString montantTexte(qint64 unites, int decimales)
{
    return credits::fmtd(credits::_n(unites, decimales), decimales);
}

// Shared by balances and pots, so that a sum which cannot be told reads the same wherever it is
// shown.
const QString kSoldeInconnu = QStringLiteral("inconnu");

// A balance as shown: its figure, or "inconnu" when it was held at the limit.
QString soldeTexte(qint64 unites, int decimales)
{
    return soldeDepasse(unites) ? kSoldeInconnu : montantTexte(unites, decimales);
}

// The first currency of the balances held at the limit, if any.
std::optional<QString> deviseDepassee(const ParCle<qint64> &soldes)
{
    for (const auto &[code, u] : soldes)
        if (soldeDepasse(u))
            return code;
    return std::nullopt;
}

} // namespace

// The reference currency comes first, but only when the totals or the pots contain it; the others
// follow in alphabetical order without duplicates. Totals in USD and CDF, pots in EUR and
// reference CDF give CDF, EUR, USD.
QStringList devisesCaisse(const ParCle<qint64> &totaux, const ParCle<Caisse> &pots, const QString &reference)
{
    QStringList autres;
    bool aReference = false;
    const auto prendre = [&](const QString &c) {
        if (c == reference)
            aReference = true;
        else if (!autres.contains(c))
            autres << c;
    };
    for (const QString &c : totaux.cles())
        prendre(c);
    for (const QString &c : pots.cles())
        prendre(c);
    // Sorted before the reference is put in front; the other way round, the sort would move it
    // back among the others.
    std::sort(autres.begin(), autres.end());
    if (aReference)
        autres.prepend(reference);
    return autres;
}

// Currencies at zero are skipped, and "0" stands for a list with nothing left, so the text is
// never empty. Without a decimals function, 2 decimals are used.
QString texteSoldes(const ParCle<qint64> &soldes, const DecimalesDe &decimales)
{
    QStringList l;
    for (const auto &[code, u] : soldes)
        if (u != 0)
            l << soldeTexte(u, decimales ? decimales(code) : 2) + QLatin1Char(' ') + code;
    return l.isEmpty() ? QStringLiteral("0") : l.join(QStringLiteral(" · "));
}

QString texteSoldeDepasse(const QString &code, int decimales)
{
    return Montant::texteTotalTropGrand(code, decimales) + QStringLiteral(" Les mouvements enregistrés en ") + code
        + QStringLiteral(" ne peuvent pas être additionnés : vérifie-les.");
}

// Empty as soon as one active box has the currency, whatever its type. An inactive box of that
// currency does not count, so the note still appears.
QString noteSansCaisse(const QString &code, const Json &caisses)
{
    if (caisses.is_array())
        for (const Json &c : caisses)
            if (estActive(c) && json::valeurTexte(c, "devise_code") == code)
                return {};
    // The money of a currency without its own box is expected in the
    // default box (the first physical one), not merely the first listed.
    QString ou = QStringLiteral("la caisse principale");
    // With no box at all, or when the default box is not found by its id, the general wording set
    // above stays.
    if (const auto defaut = caisseParDefaut(caisses))
        for (const Json &c : caisses)
            if (json::valeurTexte(c, "id") == *defaut) {
                ou = json::valeurTexte(c, "nom");
                break;
            }
    return QStringLiteral("Pas de caisse en ") + code + QStringLiteral(" : cet argent est compté dans « ") + ou
        + QStringLiteral(" ». Ajoute une caisse ") + code + QStringLiteral(" (menu ⋮) pour le compter à part.");
}

// Merges the cash checks stored in meetings with the separate counts into one list ordered from
// oldest to newest. vueCaisse reads such a list from its end to find the last count of a box, so
// the order matters.
Json comptagesAvecReunions(const Json &comptages, const Json &reunions, const Json &caisses)
{
    std::vector<Json> lignes;
    if (reunions.is_array())
        for (const Json &r : reunions) {
            // A meeting whose report holds no cash check as an object adds no row.
            const Json &controle = json::champ(json::champ(r, "bilan"), "caisse");
            if (!controle.is_object())
                continue;
            // Per currency counted: the sum of the parts' gaps.
            QStringList ordre;
            // The hashes have no stable order, so "ordre" remembers the currencies as they are met
            // and decides the order of the rows.
            QHash<QString, double> ecarts, comptes, attendus;
            for (auto it = controle.begin(); it != controle.end(); ++it) {
                // A part without "compte" was not counted; adding its expected amount would
                // distort the sums of the currency.
                if (!json::trouver(it.value(), "compte"))
                    continue;
                // A part's key is its currency, "solidarite|" before it for
                // the solidarity part.
                const QString devise = QString::fromStdString(it.key()).section(u'|', -1);
                // "USD" and "solidarite|USD" both give USD here, so gaps of -2 and 1 make a single
                // USD row with a gap of -1.
                if (!ordre.contains(devise))
                    ordre << devise;
                ecarts[devise] += json::nombre(it.value(), "ecart");
                comptes[devise] += json::nombre(it.value(), "compte");
                attendus[devise] += json::nombre(it.value(), "attendu");
            }
            for (const QString &devise : ordre) {
                // The check names no box, only currencies, so the count is credited to the default
                // box of the currency. Without any box, there is nothing to attach it to.
                const std::optional<QString> boite = caisseParDefautDevise(caisses, devise);
                if (!boite)
                    continue;
                lignes.push_back(Json{{"caisse_id", u8(*boite)}, {"devise_code", u8(devise)},
                    {"date_comptage", json::champ(r, "date_reunion")}, {"ecart", ecarts.value(devise)},
                    {"solde_compte", comptes.value(devise)}, {"solde_theorique", attendus.value(devise)},
                    {"reunion_id", json::champ(r, "id")}});
            }
        }
    if (comptages.is_array())
        for (const Json &c : comptages)
            lignes.push_back(c);
    // Only the first ten characters are compared, so a time after the day has no effect. The sort
    // is stable and the meeting rows were put in first: on the same day a separate count stays
    // after the meeting's and is the one taken as the latest.
    std::stable_sort(lignes.begin(), lignes.end(), [](const Json &a, const Json &b) {
        return json::valeurTexte(a, "date_comptage").left(10) < json::valeurTexte(b, "date_comptage").left(10);
    });
    Json r = Json::array();
    for (Json &l : lignes)
        r.push_back(std::move(l));
    return r;
}

// For callers that keep no columns: they are built here from the same movements, which the other
// overload requires.
VueCaisse vueCaisse(Lignes mouvements, const Json &fonds, const Json &caisses, const Json &comptages,
    const QString &reference, const DecimalesDe &decimales)
{
    return vueCaisse(colonnage::Colonnes(mouvements), mouvements, fonds, caisses, comptages, reference, decimales);
}

// The columns must come from these same movements, because the expense list uses the row numbers
// they hold as indexes into "mouvements". The counts must be ordered from oldest to newest, as
// comptagesAvecReunions returns them.
VueCaisse vueCaisse(const colonnage::Colonnes &colonnes, Lignes mouvements, const Json &fonds, const Json &caisses,
    const Json &comptages, const QString &reference, const DecimalesDe &decimales)
{
    const auto dec = [&](const QString &c) { return decimales ? decimales(c) : 2; };
    VueCaisse v;
    const SommesCaisse sommes = sommesCaisse(colonnes, fonds, caisses, decimales);
    const ParCle<Caisse> &pots = sommes.pots;
    const ParCle<qint64> &totaux = sommes.totaux;
    const ParCle<ArgentBailleurs> &bailleurs = sommes.bailleurs;

    for (const QString &code : devisesCaisse(totaux, pots, reference)) {
        const int d = dec(code);
        CarteDevise carte;
        carte.code = code;
        // A currency found only in the pots has no total and reads as 0.
        const qint64 total = totaux.valeur(code);
        carte.lignes << LigneResume{QStringLiteral("Argent du groupe (toutes caisses)"), soldeTexte(total, d),
            total < 0 || soldeDepasse(total) ? Ton::Pertes : Ton::Action};
        const ArgentBailleurs b = bailleurs.valeur(code);
        // Shown once donors gave or were repaid something, so the line stays, possibly at 0, after
        // everything has been paid back.
        if (b.recuBailleurs > 0 || b.rembourse > 0) {
            const double detenu = b.detenu();
            carte.lignes << LigneResume{QStringLiteral("dont argent des bailleurs"), credits::fmtd(detenu, d),
                detenu < 0 ? Ton::Pertes : Ton::Texte};
        }
        const Caisse p = pots.valeur(code);
        // Pots that cannot be added up show no figure rather than a 0 or a
        // sum cut at the limit.
        const auto pot = [&](qint64 u) { return p.depasse ? kSoldeInconnu : montantTexte(u, d); };
        // The test is on the contributions received, not on what is left: a pot spent down to 0
        // keeps its line, while one that never received anything has none.
        if (p.solidarite != 0 || p.depasse)
            carte.lignes << LigneResume{QStringLiteral("Fonds de solidarité"), pot(p.solidariteDisponible()),
                p.depasse ? Ton::Pertes : Ton::Texte};
        if (p.amendes != 0 || p.depasse)
            carte.lignes << LigneResume{QStringLiteral("Amendes et sanctions"), pot(p.amendesDisponibles()),
                p.depasse ? Ton::Pertes : Ton::Texte};
        if (p.interets != 0 || p.depasse)
            carte.lignes << LigneResume{
                QStringLiteral("Intérêts acquis (protégés)"), pot(p.interets), p.depasse ? Ton::Pertes : Ton::Action};
        // One warning covers both cases, since the total and the pots can overflow independently.
        if (soldeDepasse(total) || p.depasse)
            carte.depasse = texteSoldeDepasse(code, d);
        carte.note = noteSansCaisse(code, caisses);
        v.cartes << carte;
    }

    const ParCle<ParCle<qint64>> &soldes = sommes.soldesFonds;
    if (fonds.is_array())
        for (const Json &f : fonds) {
            const QString id = json::valeurTexte(f, "id");
            const ParCle<qint64> s = soldes.valeur(id);
            // The warning names only the first currency at the limit; any other one still reads
            // "inconnu" in the text of the balances.
            const std::optional<QString> horsLimite = deviseDepassee(s);
            v.fonds << LigneFonds{id, json::valeurTexte(f, "nom"),
                json::valeurTexte(f, "nature") == u"credit" ? QStringLiteral("Capital prêté non remboursé")
                                                            : QStringLiteral("Origine de l'argent"),
                texteSoldes(s, decimales), horsLimite ? texteSoldeDepasse(*horsLimite, dec(*horsLimite)) : QString()};
        }

    const ParCle<ParCle<qint64>> &attendus = sommes.attendus;
    if (caisses.is_array())
        for (const Json &c : caisses) {
            LigneCaisse l;
            l.id = json::valeurTexte(c, "id");
            const QString code = json::valeurTexte(c, "devise_code");
            const int d = dec(code);
            l.titre = json::valeurTexte(c, "nom") + QStringLiteral(" · ") + code;
            l.active = estActive(c);
            l.comptage = QStringLiteral("Jamais comptée");
            // Read from the end, so the first match is the latest count of this box.
            if (comptages.is_array())
                for (auto it = comptages.rbegin(); it != comptages.rend(); ++it)
                    if (json::valeurTexte(*it, "caisse_id") == l.id) {
                        const double ecart = json::nombre(*it, "ecart");
                        l.comptage = QStringLiteral("Dernier comptage ")
                            + credits::dateFr(json::champ(*it, "date_comptage")) + QStringLiteral(" · écart ")
                            + credits::fmtd(ecart, d);
                        // Compared in minor units rather than as a decimal, so a residue such as
                        // 0.001 at 2 decimals gives 0 units and is not flagged as a gap.
                        if (credits::_u(ecart, d) != 0)
                            l.tonComptage = Ton::Pertes;
                        break;
                    }
            const ParCle<qint64> a = attendus.valeur(l.id);
            QStringList aussi;
            // A box can be expected to hold money of other currencies, for instance as the default
            // box of one that has no box; these go on a separate line, leaving out zeros.
            for (const auto &[autre, u] : a)
                if (autre != code && u != 0)
                    aussi << soldeTexte(u, dec(autre)) + QLatin1Char(' ') + autre;
            if (!aussi.isEmpty())
                l.aussi = QStringLiteral("Aussi dans cette caisse : ") + aussi.join(QStringLiteral(" · "));
            l.attendu = soldeTexte(a.valeur(code), d);
            // The box's own currency takes priority in the warning; another currency is named only
            // when the own one is within the limit.
            const std::optional<QString> horsLimite =
                soldeDepasse(a.valeur(code)) ? std::optional<QString>(code) : deviseDepassee(a);
            if (horsLimite)
                l.depasse = texteSoldeDepasse(*horsLimite, dec(*horsLimite));
            v.caisses << l;
        }

    const auto &depenses = colonnes.depenses();
    std::vector<std::uint32_t> lignes;
    if (mouvements.is_array()) {
        lignes.reserve(depenses.size());
        // Walked backwards so that the last recorded expense comes first. Only row numbers are
        // collected here; the texts are built when a row is asked for. A number beyond the end of
        // the list is dropped rather than used as an index.
        for (auto it = depenses.rbegin(); it != depenses.rend(); ++it)
            if (it->ligne < mouvements.size())
                lignes.push_back(it->ligne);
    }
    v.depenses = Depenses(mouvements, std::move(lignes), decimales);
    return v;
}

Depenses::Depenses(Lignes mouvements, std::vector<std::uint32_t> lignes, DecimalesDe decimales)
    : m_mouvements(mouvements), m_lignes(std::move(lignes)), m_decimales(std::move(decimales))
{}

// Builds the texts anew at each access, so a long list costs only the rows actually read.
LigneDepense Depenses::operator[](qsizetype i) const
{
    return ligneDepense(mouvement(i), m_decimales);
}

// The minus sign is part of the text and is put before the stored amount as it is; the currency's
// decimals apply only to the formatting.
LigneDepense ligneDepense(Valeur m, const DecimalesDe &decimales)
{
    const QString code = json::valeurTexte(m, "devise_code");
    QString sous = credits::dateFr(json::valeurTexte(m, "date_mouvement"));
    if (!json::estNul(m, "reunion_id"))
        sous += QStringLiteral(" · pendant une réunion");
    return LigneDepense{libelleDepense(m), sous,
        QStringLiteral("− ") + credits::fmtd(json::nombre(m, "montant"), decimales ? decimales(code) : 2)
            + QLatin1Char(' ') + code,
        json::texte(json::trouver(m, "details"), "groupe_paiement")};
}

// The menu opens with either the "transfert" or the "caisse" right, while recording an expense
// depends on its own right alone.
ActionsCaisse actionsCaisse(const Json &org)
{
    ActionsCaisse a;
    a.menu = equipe::peut(org, QStringLiteral("transfert")) || equipe::peut(org, QStringLiteral("caisse"));
    a.depense = equipe::peut(org, QStringLiteral("depense"));
    return a;
}

// --- Transfers ---------------------------------------------------------------

Json candidatsTransfert(const Json &liste)
{
    // Serves for funds as well as boxes, as both use "actif" the same way. The result is an array
    // even when the input is not one.
    Json r = Json::array();
    if (liste.is_array())
        for (const Json &l : liste)
            if (l.is_object() && estActive(l))
                r.push_back(l);
    return r;
}

std::optional<QString> refusCandidats(const Json &candidats, bool entreCaisses)
{
    if (candidats.is_array() && candidats.size() >= 2)
        return std::nullopt;
    return entreCaisses ? QStringLiteral("Il faut au moins deux caisses.")
                        : QStringLiteral("Il faut au moins deux fonds.");
}

namespace {

// The pointer refers into "candidats" and is valid only as long as that list is neither changed
// nor destroyed; null when the id is not found.
const Json *candidat(const Json &candidats, const QString &id)
{
    if (candidats.is_array())
        for (const Json &c : candidats)
            if (json::valeurTexte(c, "id") == id)
                return &c;
    return nullptr;
}

} // namespace

// An unknown id or a row without a type reads as "physique", so callers need not handle an empty
// type.
QString typeDe(const Json &candidats, const QString &id)
{
    const Json *c = candidat(candidats, id);
    const QString t = c ? json::valeurTexte(*c, "type") : QString();
    return t.isEmpty() ? QStringLiteral("physique") : t;
}

void majCanal(InfoPaiement &paiement, const Json &candidats, const QString &source, const QString &destination)
{
    std::optional<QString> choisi;
    // The bank is looked for on both sides before mobile money: from a mobile money box to a bank
    // box, the destination sets the channel. When both sides have the same type, the inner loop
    // takes the source.
    for (const QString &type : {QStringLiteral("banque"), QStringLiteral("mobile_money")}) {
        for (const QString &id : {source, destination})
            if (typeDe(candidats, id) == type) {
                choisi = id;
                break;
            }
        if (choisi)
            break;
    }
    if (!choisi) {
        // Between two cash boxes the box and operator of an earlier choice are cleared, otherwise
        // they would remain attached to a cash payment.
        paiement.canal = QStringLiteral("especes");
        paiement.caisseId = std::nullopt;
        paiement.operateur.clear();
        return;
    }
    const Json *c = candidat(candidats, *choisi);
    paiement.canal = typeDe(candidats, *choisi);
    paiement.caisseId = choisi;
    QString op = c ? json::valeurTexte(*c, "operateur") : QString();
    // A bank box without an operator gives its own name instead; a mobile money box without one
    // leaves the operator empty.
    if (op.isEmpty() && paiement.canal == u"banque" && c)
        op = json::valeurTexte(*c, "nom");
    paiement.operateur = op;
}

// The table's currencies keep their order, and those found only in the pots are added at the end,
// so that money in a currency dropped from the table can still be moved.
QStringList devisesTransfert(const InfoDevises *devises, const QString &reference, const ParCle<Caisse> &pots)
{
    QStringList r = devises && !devises->codes.isEmpty() ? devises->codes : QStringList{reference};
    for (const QString &c : pots.cles())
        if (!r.contains(c))
            r << c;
    return r;
}

// The checks run in order and the first failure returns with only a refusal set. Past them both
// rows are filled, even when a question is also set: it is for the caller to ask it before using
// the rows.
DecisionTransfert deciderTransfert(const SaisieTransfert &s, const CadreTransfert &cadre)
{
    DecisionTransfert d;
    if (s.source == s.destination) {
        d.refus = QStringLiteral("Choisis deux éléments différents.");
        return d;
    }
    const Montant::Saisie lu = Montant::saisir(s.texteMontant, s.devise, cadre.decimales);
    // Tested before the general check below, so that an amount refused for its size gets its own
    // reason rather than a request to enter an amount.
    if (Montant::refusDeTaille(lu.refus)) {
        d.refus = lu.raison;
        return d;
    }
    if (!lu.montant || !lu.montant->estPositif() || s.motif.trimmed().isEmpty()) {
        d.refus = QStringLiteral("Indique le montant et le motif du transfert.");
        return d;
    }
    if (const auto e = s.paiement.erreur()) {
        d.refus = *e;
        return d;
    }
    if (!s.entreCaisses) {
        // Beyond the fund's balance is asked, not refused: a late entry of
        // a transfer that did happen must stay possible.
        const Json *f = candidat(cadre.candidats, s.source);
        const QString nom = f ? json::texte(*f, "nom") : QString();
        moyens::Sortie m;
        m.montant = *lu.montant;
        // A balance held at the limit is no figure to quote: nothing asked.
        if (const qint64 solde = cadre.soldesFonds.valeur(s.source).valeur(s.devise); !soldeDepasse(solde))
            m.solde = Montant(solde, s.devise, cadre.decimales);
        m.nom = nom.isEmpty() ? QStringLiteral("Le fonds") : QStringLiteral("Le fonds « ") + nom + QStringLiteral(" »");
        // Must run before "m" is moved into the result on the next step.
        d.question = moyens::decider(m);
        d.moyen = std::move(m);
    }
    const double montant = lu.montant->valeur();
    d.montant = montant;
    // Builds one side of the transfer. Both rows share the amount, currency, date and
    // transfert_id, which links them; only the id, the type and the side differ.
    const auto ligne = [&](const char *type, const QString &id, const QString &cote) {
        Json details = Json::object();
        // Payment details go only on the side whose box has the channel's type. From cash to a
        // bank, the incoming row carries them and the outgoing one does not; between two banks
        // both do.
        if (s.entreCaisses && s.paiement.externe() && typeDe(cadre.candidats, cote) == s.paiement.canal)
            details = s.paiement.details();
        // Set after the payment details, since assigning those replaces the whole object and would
        // erase the reason.
        details["motif"] = u8(s.motif.trimmed());
        details["genre"] = s.entreCaisses ? "caisses" : "fonds";
        Json l = Json::object();
        l["id"] = u8(id);
        l["organisation_id"] = u8(cadre.orgId);
        l["membre_id"] = nullptr;
        l["type"] = type;
        l["devise_code"] = u8(s.devise);
        l["montant"] = montant;
        l["cree_par"] = cadre.utilisateur.isEmpty() ? Json() : Json(u8(cadre.utilisateur));
        l["details"] = std::move(details);
        l["date_mouvement"] = u8(credits::jour(cadre.aujourdhui));
        l["transfert_id"] = u8(cadre.transfertId);
        // Only one of the two keys is written. A transfer between funds therefore names no box,
        // and as a transfer it is not counted in the default box either: the expected cash stays
        // unchanged.
        l[s.entreCaisses ? "caisse_id" : "fonds_id"] = u8(cote);
        return l;
    };
    d.sortie = ligne("transfert_sortie", cadre.idSortie, s.source);
    d.entree = ligne("transfert_entree", cadre.idEntree, s.destination);
    return d;
}

// --- New cash box --------------------------------------------------------------

QList<QPair<QString, QString>> typesCaisse()
{
    // Each pair is the stored code, then its label. The codes are the ones typeDe, majCanal and
    // ligneCaisse compare, so they must change together.
    return {{QStringLiteral("physique"), QStringLiteral("Physique")},
        {QStringLiteral("banque"), QStringLiteral("Banque")},
        {QStringLiteral("mobile_money"), QStringLiteral("Mobile money")}};
}

QStringList operateursMobileMoney()
{
    return {QStringLiteral("M-Pesa"), QStringLiteral("Orange Money"), QStringLiteral("Airtel Money"),
        QStringLiteral("Afrimoney"), QStringLiteral("Autre")};
}

// Unlike devisesTransfert, currencies found only in the pots are not offered for a new box.
QStringList devisesNouvelleCaisse(const InfoDevises *devises, const QString &reference)
{
    return devises && !devises->codes.isEmpty() ? devises->codes : QStringList{reference};
}

// Returns nothing when the name is blank; the other fields are not checked. Text fields typed by
// the user are trimmed before being stored.
std::optional<Json> ligneCaisse(const SaisieCaisse &s, const QString &orgId, const QString &id)
{
    const QString nom = s.nom.trimmed();
    if (nom.isEmpty())
        return std::nullopt;
    Json l = Json::object();
    l["id"] = u8(id);
    l["organisation_id"] = u8(orgId);
    l["nom"] = u8(nom);
    l["type"] = u8(s.type);
    l["devise_code"] = u8(s.devise);
    // A bank box takes its own name as operator, the same value majCanal falls back on for a bank
    // without one.
    if (s.type == u"mobile_money")
        l["operateur"] = u8(s.operateur);
    else if (s.type == u"banque")
        l["operateur"] = u8(nom);
    // A cash box ignores an account number or holder left over from another type. For the other
    // types, a blank field is left out of the row rather than stored empty.
    if (s.type != u"physique") {
        if (!s.numero.trimmed().isEmpty())
            l["numero_compte"] = u8(s.numero.trimmed());
        if (!s.titulaire.trimmed().isEmpty())
            l["titulaire"] = u8(s.titulaire.trimmed());
    }
    return l;
}

} // namespace caisse
