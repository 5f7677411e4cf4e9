/*
 * Turns what is entered for each member at a meeting into movement rows, and derives the cash, the
 * control points and the final operation from those rows. The constructor gives every member
 * default entries, appliquerDonnees brings in settings, fines due and shares, and page actions
 * then edit the public maps. mouvementsTous is the hub: encaisse, the box split, the aid and fund
 * checks and operation start from it. Nothing derived is cached, so a changed entry shows at the
 * next call. Texts stay as typed and are parsed when needed.
 */
#include "meetings/reunion_modele.h"

#include "cash/depense.h"

#include "base/horloge.h"
#include "base/libelles.h"
#include "base/montant.h"
#include "core/horsligne.h"
#include "core/operations.h"
#include "engine/credits.h"

#include <algorithm>
#include <cmath>

namespace {

void ajouterA(Json &carte, const QString &cle, double montant)
{
    const std::string k = u8(cle);
    carte[k] = json::nombre(carte, k) + montant;
}

} // namespace

namespace reunion {

const QList<StatutPresence> &statuts()
{
    static const QList<StatutPresence> s = {
        {QStringLiteral("present"), QStringLiteral("Présent"), QStringLiteral("Présent")},
        {QStringLiteral("retard"), QStringLiteral("En retard"), QStringLiteral("En retard")},
        {QStringLiteral("excuse"), QStringLiteral("Absent excusé"), QStringLiteral("Excusé")},
        {QStringLiteral("malade"), QStringLiteral("Malade"), QStringLiteral("Malade")},
        {QStringLiteral("absent"), QStringLiteral("Absent injustifié"), QStringLiteral("Absent")},
    };
    return s;
}

QStringList modulesParDefaut()
{
    return {QStringLiteral("reunions"), QStringLiteral("epargne"), QStringLiteral("credit"),
        QStringLiteral("solidarite"), QStringLiteral("sanctions"), QStringLiteral("caisse"), QStringLiteral("cloture")};
}

// Sums signed amounts per devise_code. Contributions of 500 and 200 with an expense of 300 in one
// currency give 400. An input that is not an array gives an empty object.
Json encaisse(const Json &mouvements)
{
    Json e = Json::object();
    if (!mouvements.is_array())
        return e;
    for (const Json &m : mouvements) {
        const QString type = json::texte(m, "type");
        // Skipped before its currency is touched, so a meeting with nothing but owed fines in a
        // currency creates no key, and no cash box, for it.
        if (type == QLatin1String("amende_due"))
            continue;
        const double montant = json::nombre(m, "montant");
        ajouterA(e, json::texte(m, "devise_code"), type == QLatin1String("depense") ? -montant : montant);
    }
    return e;
}

Json solidReunion(const Json &mouvements)
{
    Json s = Json::object();
    if (!mouvements.is_array())
        return s;
    for (const Json &m : mouvements) {
        const QString type = json::texte(m, "type");
        if (type == QLatin1String("solidarite"))
            ajouterA(s, json::texte(m, "devise_code"), json::nombre(m, "montant"));
        else if (type == QLatin1String("depense"))
            ajouterA(s, json::texte(m, "devise_code"), -json::nombre(json::carte(m, "details"), "sur_solidarite"));
    }
    return s;
}

double arrondi(double x, int decimales)
{
    // Going through decimal text gives the double nearest to the printed value, so sums that drift
    // become comparable: 0.1 + 0.2 with 2 decimals is written "0.30" and read back as 0.3.
    return QString::number(x, 'f', decimales).toDouble();
}

Montant::Champ lireMontant(const QString &texte, const QString &devise, int decimales)
{
    return Montant::lireChamp(texte, devise, decimales, QString(), true);
}

QString ligneNonCalculee(const QList<SaisieRefusee> &refus)
{
    QStringList champs;
    // Two fields are named and the others only counted: with 3 refusals the text names two, then
    // adds " et 1 autre(s)".
    for (qsizetype i = 0; i < refus.size() && i < 2; ++i)
        champs << refus[i].champ;
    QString liste = champs.join(QStringLiteral(", "));
    if (refus.size() > 2)
        liste += QStringLiteral(" et ") + QString::number(refus.size() - 2) + QStringLiteral(" autre(s)");
    return QStringLiteral("Total non calculé : ") + QString::number(refus.size())
        + (refus.size() > 1 ? QStringLiteral(" montants refusés (") : QStringLiteral(" montant refusé (")) + liste
        + QStringLiteral(").");
}

// Compares a typed count with the expected cash. The size check runs first because it alone yields
// Refuse with a sentence; a blank text or one refused for another reason leaves the genre at Aucun
// with no gap.
VerdictCaisse verdict(const QString &texteCompte, double attendu, const QString &devise, int decimales)
{
    VerdictCaisse v;
    const QString t = texteCompte.trimmed();
    // Said as the other money fields say it, never rounded into a gap.
    if (std::optional<QString> refus = Montant::refusTaille(t, devise, decimales)) {
        v.genre = VerdictCaisse::Refuse;
        v.texte = std::move(*refus);
        return v;
    }
    // Any other refused text gives no gap: its field says why once left.
    const Montant::Champ lu = lireMontant(t, devise, decimales);
    if (!lu.montant)
        return v;
    // The expected cash is rounded before the subtraction, so a fraction nobody can count makes no
    // gap: with 2 decimals, 100.004 expected and 100 counted give 0, hence Juste.
    v.ecart = arrondi(lu.montant->valeur() - arrondi(attendu, decimales), decimales);
    if (credits::sansResidu(v.ecart) == 0) {
        v.genre = VerdictCaisse::Juste;
        v.texte = QStringLiteral("✓ Aucun écart");
    } else if (v.ecart > 0) {
        v.genre = VerdictCaisse::Excedent;
        v.texte = QStringLiteral("Excédent : ") + Montant::texteDe(v.ecart, devise, decimales);
    } else {
        // ecart stays negative for a shortage and only the text flips the sign: 95 counted for 100
        // expected stores -5 and shows 5.
        v.genre = VerdictCaisse::Manque;
        v.texte = QStringLiteral("Manque : ") + Montant::texteDe(-v.ecart, devise, decimales);
    }
    return v;
}

QStringList lignesTotaux(const Json &encaisse, const QStringList &devises, const QString &reference,
    const std::function<int(const QString &)> &decimales)
{
    QStringList l;
    for (const QString &c : devises) {
        // The residue is removed before the test against 0 below, otherwise a tiny leftover of
        // decimal sums would bring up a secondary line for a currency that nets to nothing.
        const double x = credits::sansResidu(json::nombre(encaisse, u8(c)));
        const QString montant = Montant::texteDe(x, c, decimales(c));
        if (c == reference)
            l << QStringLiteral("Total principal : ") + montant;
        else if (x != 0)
            l << QStringLiteral("Total secondaire : ") + montant;
    }
    return l;
}

QString montantSanction(double montant)
{
    return regles::fmtTaux(montant);
}

} // namespace reunion

// Builds the default entries. A members value that is not an array becomes an empty list, so the
// later loops have nothing to visit. reference has to be read before the loop, which copies it as
// each member's savings currency.
ReunionModele::ReunionModele(Json o, Json m, QString u)
    : org(std::move(o)), membres(m.is_array() ? std::move(m) : Json::array()), utilisateur(std::move(u))
{
    reference = json::texte(org, "devise_reference");
    // Drawn once per model: the meeting row, the attendance rows and the movements all carry this
    // id, which is what ties them together.
    reunionId = horsligne::nouvelId();
    date = Horloge::aujourdhui();
    const QTime t = Horloge::maintenant().time();
    // Seconds are dropped, which matches the "HH:mm" form used in saisies and in the meeting row.
    heure = QTime(t.hour(), t.minute());
    for (const Json &mb : membres) {
        const QString id = json::texte(mb, "id");
        // m_ids is filled in the order of membres, one entry per row. membre() relies on equal
        // positions in both lists, so neither may be reordered or changed alone.
        m_ids << id;
        statuts.insert(id, QStringLiteral("present"));
        parts.insert(id, 0);
        devisesEpargne.insert(id, reference);
        textesEpargne.insert(id, QString());
        solidarite.insert(id, true);
        sanctionsChoisies.insert(id, {});
        payerPlusTard.insert(id, false);
        reglerAmendes.insert(id, false);
    }
}

const Json *ReunionModele::membre(const QString &id) const
{
    const qsizetype i = m_ids.indexOf(id);
    // Returns a pointer into membres, or null for an unknown id. It stays valid only while membres
    // is not modified.
    return i < 0 ? nullptr : &membres[size_t(i)];
}

void ReunionModele::appliquerDevises(InfoDevises d)
{
    devises = std::move(d);
}

// The order matters: cfg(), cp() and modeParts() read m_cfg and m_mods, so both are stored before
// anything is derived. partsCycle then has to be filled before maxParts is asked for the default
// counts.
void ReunionModele::appliquerDonnees(const VueDonnees &bundle, QList<AlerteReunion> a)
{
    m_cfg = json::carte(bundle.cles, "cfg");
    m_mods.clear();
    for (const Json &v : json::listeOuVide(bundle.cles, "mods"))
        m_mods << json::commeTexte(v);
    const Lignes &mv = bundle.mv;
    amendesDues = regles::amendesDues(mv);
    alertes = std::move(a);
    // Without a cycle start the whole movement list counts towards the shares already taken. With
    // one, date_mouvement is compared as text, which works only while both dates are written in
    // the same year-first form.
    const std::optional<QString> debut = regles::debutCycle(cfg());
    const ConfigParts regle = cp();
    // The rows of the cycle are pointed at, never copied.
    std::vector<Valeur> depuisDebut;
    if (debut)
        for (const Valeur x : mv)
            if (json::texte(x, "date_mouvement") >= *debut)
                depuisDebut.push_back(x);
    const Lignes cycle = debut ? Lignes(depuisDebut) : mv;
    partsCycle.clear();
    const Json pc = regles::partsParMembre(cycle, regle);
    for (auto it = pc.begin(); it != pc.end(); ++it)
        partsCycle.insert(qs(it.key()), regles::_i(it.value(), 0));
    // The default is the minimum, lowered when the cycle ceiling leaves less room. With a minimum
    // of 2, a ceiling of 10 and 9 shares already taken, maxParts gives 1 and the member starts at
    // 1.
    if (modeParts())
        for (const QString &id : std::as_const(m_ids))
            parts[id] = std::min(regle.min, maxParts(id));
    // A reload (F5) keeps the first starting point: entries made since stay
    // entries.
    if (m_depart.is_null())
        m_depart = saisies();
}

// Builds the value that aDesSaisies compares with m_depart. A new kind of entry has to be added
// here, or leaving the page would not notice it.
Json ReunionModele::saisies() const
{
    Json s = Json::object();
    s["date"] = u8(date.toString(Qt::ISODate));
    s["heure"] = u8(heure.toString(QStringLiteral("HH:mm")));
    Json m = Json::object();
    for (const QString &id : m_ids) {
        // The array keeps the order in which fines were chosen, so the same fines chosen in
        // another order compare as a different entry.
        Json choisies = Json::array();
        for (const QString &c : sanctionsChoisies.value(id))
            choisies.push_back(u8(c));
        m[u8(id)] = Json{{"statut", u8(statuts.value(id))}, {"parts", parts.value(id)},
            {"devise", u8(devisesEpargne.value(id))}, {"epargne", u8(textesEpargne.value(id))},
            {"solidarite", solidarite.value(id)}, {"sanctions", std::move(choisies)},
            {"plus_tard", payerPlusTard.value(id)}, {"regler", reglerAmendes.value(id)}};
    }
    s["membres"] = std::move(m);
    s["depenses"] = depenses;
    s["aides"] = aides;
    Json comptes = Json::object();
    // Blank counts are left out, so a box that was typed in and then cleared equals one never
    // touched.
    for (auto it = textesCompte.cbegin(); it != textesCompte.cend(); ++it)
        if (!it.value().trimmed().isEmpty())
            comptes[u8(it.key())] = u8(it.value());
    // The prefix keeps a box's justification apart from its count, since both go into the same
    // object under the same box key.
    for (auto it = textesJustification.cbegin(); it != textesJustification.cend(); ++it)
        if (!it.value().trimmed().isEmpty())
            comptes[u8(QStringLiteral("justification|") + it.key())] = u8(it.value());
    s["caisse"] = std::move(comptes);
    return s;
}

// Applies a status and realigns what depends on it: solidarity, shares, settlement of old fines
// and triggered fines. Solidarity is overwritten with the presence, so a tick changed by hand
// lasts only until the next status change.
void ReunionModele::changerStatut(const QString &id, const QString &statut)
{
    // An unknown id must stop here: operator[] on the hashes below would otherwise create entries
    // for someone who is not in m_ids.
    if (!m_ids.contains(id))
        return;
    statuts[id] = statut;
    const bool present = regles::estPresent(statut);
    solidarite[id] = present;
    if (modeParts()) {
        const ConfigParts regle = cp();
        qint64 &n = parts[id];
        // Only a count still at its default follows the status. With a minimum of 1, a member at 1
        // drops to 0 when absent and returns to 1 when present again, whereas a member at 3 keeps
        // 3 throughout.
        if (present && n == 0)
            n = regle.min;
        else if (!present && n == regle.min)
            n = 0;
    }
    if (!present)
        reglerAmendes[id] = false;
    const QList<Sanction> liste = sanctions();
    QStringList &choisies = sanctionsChoisies[id];
    // Fines with any trigger are removed first, whichever status brought them, so going from late
    // to absent does not keep the late fine. Fines whose trigger is "aucun" are manual and
    // survive.
    for (const Sanction &s : liste)
        if (s.declencheur != QLatin1String("aucun"))
            choisies.removeAll(s.code);
    for (const Sanction &s : liste) {
        // The absence trigger fires for "absent" alone; "excuse" and "malade" bring no automatic
        // fine.
        const bool auto_ = (s.declencheur == QLatin1String("retard") && statut == QLatin1String("retard"))
            || (s.declencheur == QLatin1String("absence") && statut == QLatin1String("absent"));
        if (auto_ && !choisies.contains(s.code))
            choisies << s.code;
    }
}

// Takes the smaller of the per-meeting maximum and what the cycle ceiling leaves. With a ceiling
// of 20 and a maximum of 5, 17 shares taken leave 3, and 22 taken give 0 rather than a negative. A
// ceiling of 0 or less means there is none.
qint64 ReunionModele::maxParts(const QString &id) const
{
    const ConfigParts regle = cp();
    const qint64 plafond = ConfigGroupe::de(cfg(), regles::typeCodeDe(org)).partsCycleMax;
    if (plafond <= 0)
        return regle.max;
    const qint64 reste = plafond - partsCycle.value(id, 0);
    if (reste < 0)
        return 0;
    return reste < regle.max ? reste : regle.max;
}

void ReunionModele::ajouterSanction(const QString &id, const QString &code)
{
    if (!m_ids.contains(id))
        return;
    QStringList &c = sanctionsChoisies[id];
    if (!c.contains(code))
        c << code;
}

void ReunionModele::retirerSanction(const QString &id, const QString &code)
{
    sanctionsChoisies[id].removeAll(code);
}

const Json &ReunionModele::cfg() const
{
    // A static empty object lets cfg() return a reference even before the bundle arrives. Once
    // loaded, the reference points into m_cfg, so it should not be held across another
    // appliquerDonnees.
    static const Json vide = Json::object();
    return m_cfg ? *m_cfg : vide;
}

QStringList ReunionModele::mods() const
{
    // The defaults apply only until the first load. After it the loaded list is used as it is,
    // even when empty.
    return m_cfg ? m_mods : reunion::modulesParDefaut();
}

bool ReunionModele::modeParts() const
{
    return aModule(QStringLiteral("epargne")) && cp().utilisable();
}

QList<Sanction> ReunionModele::sanctions() const
{
    // With the module off no code resolves through sanction() either, so fines still present in
    // sanctionsChoisies produce no movement.
    if (!aModule(QStringLiteral("sanctions")))
        return {};
    return regles::sanctionsDe(cfg(), reference);
}

std::optional<Sanction> ReunionModele::sanction(const QString &code) const
{
    for (const Sanction &s : sanctions())
        if (s.code == code)
            return s;
    return std::nullopt;
}

// Gives 0 when the settings hold no solidarity object, and mouvementsReunion then writes no
// solidarity row at all.
double ReunionModele::cfgMontant() const
{
    const Json &c = cfg();
    const Json *s = json::trouver(c, "solidarite");
    if (!s || !s->is_object())
        return 0;
    return regles::_d(json::champ(*s, "montant"));
}

QString ReunionModele::cfgDevise() const
{
    const Json &c = cfg();
    const Json *s = json::trouver(c, "solidarite");
    if (s && s->is_object() && json::trouver(*s, "devise"))
        return json::texte(*s, "devise");
    return reference;
}

int ReunionModele::decDe(const QString &code) const
{
    // Two decimals are assumed until appliquerDevises has run, so amounts can be read and shown
    // before the currencies arrive.
    return devises ? devises->decimalesDe(code) : 2;
}

QStringList ReunionModele::choixDevises() const
{
    if (!devises || devises->codes.isEmpty())
        return {reference};
    QStringList l = devises->codes;
    // The reference must stay selectable because it is every member's default savings currency,
    // even when the loaded codes do not list it.
    if (!l.contains(reference))
        l.prepend(reference);
    return l;
}

Montant::Champ ReunionModele::lectureEpargne(const QString &id) const
{
    const QString dev = devisesEpargne.value(id, reference);
    return reunion::lireMontant(textesEpargne.value(id), dev, decDe(dev));
}

double ReunionModele::montantLibre(const QString &id) const
{
    const Montant::Champ lu = lectureEpargne(id);
    // Blank and refused both become 0 here. Callers that must tell them apart use lectureEpargne.
    return lu.montant ? lu.montant->valeur() : 0;
}

std::optional<double> ReunionModele::converti(const QString &id) const
{
    const QString dev = devisesEpargne.value(id, reference);
    const double m = montantLibre(id);
    // An amount already in the reference needs no rate, so it converts even while no currencies
    // are loaded.
    if (dev == reference)
        return m;
    if (!devises)
        return std::nullopt;
    return devises->convertir(m, dev, reference);
}

std::optional<double> ReunionModele::epargneDe(const QString &id) const
{
    if (!aModule(QStringLiteral("epargne")))
        return 0;
    if (modeParts())
        return double(parts.value(id)) * cp().valeur;
    // This check has to come before converti, which reads a refused text as 0 through montantLibre
    // and would hide the refusal from totalEpargne.
    if (!lectureEpargne(id).ok())
        return std::nullopt;
    // Without a rate the card says "Taux manquant" and the validation stops
    // on it (tauxManquant): the amount is not converted.
    if (const std::optional<double> c = converti(id))
        return *c;
    return 0.0;
}

std::optional<double> ReunionModele::totalEpargne() const
{
    double t = 0;
    for (const QString &id : m_ids) {
        const std::optional<double> e = epargneDe(id);
        if (!e)
            return std::nullopt;
        t += *e;
    }
    return t;
}

int ReunionModele::nombrePresents() const
{
    int n = 0;
    for (const QString &id : m_ids)
        n += estPresent(id);
    return n;
}

Json ReunionModele::amendesDe(const QString &id) const
{
    return json::carte(amendesDues, u8(id));
}

QList<AlerteReunion> ReunionModele::alertesDe(const QString &id) const
{
    QList<AlerteReunion> l;
    for (const AlerteReunion &a : alertes)
        if (a.membreId == id)
            l << a;
    return l;
}

QList<AlerteReunion> ReunionModele::alertesGraves() const
{
    QList<AlerteReunion> l;
    for (const AlerteReunion &a : alertes)
        if (a.grave())
            l << a;
    return l;
}

// --- Movements ------------------------------------------------------------------------------

Json ReunionModele::mvt(
    const Json &membreId, const QString &type, const QString &devise, double montant, Json details) const
{
    Json r = Json::object();
    // A new id is drawn on every call, so two builds of the same movements differ in their ids.
    // Rows that must agree have to come from one build.
    r["id"] = u8(horsligne::nouvelId());
    r["organisation_id"] = u8(json::texte(org, "id"));
    r["membre_id"] = membreId;
    r["reunion_id"] = u8(reunionId);
    r["type"] = u8(type);
    r["devise_code"] = u8(devise);
    r["montant"] = montant;
    r["cree_par"] = u8(utilisateur);
    // details is always stored as an object, empty when the caller gives something else.
    r["details"] = details.is_object() ? std::move(details) : Json::object();
    r["date_mouvement"] = u8(credits::jour(date));
    return r;
}

// Writes the rows member by member: savings, solidarity, fines chosen today, then old fines being
// settled. Entries that yield no positive savings or fine are left out silently, so refusals have
// to be caught before these rows are used.
Json ReunionModele::mouvementsReunion() const
{
    Json l = Json::array();
    const bool epargne = aModule(QStringLiteral("epargne"));
    const bool solid = aModule(QStringLiteral("solidarite"));
    const bool partsMode = modeParts();
    const ConfigParts regle = cp();
    const double solidMontant = cfgMontant();
    const QString solidDevise = cfgDevise();
    for (const QString &id : m_ids) {
        const Json mid(u8(id));
        if (epargne) {
            if (partsMode) {
                const qint64 n = parts.value(id);
                if (n >= 1) {
                    Json d = Json::object();
                    d["parts"] = n;
                    d["valeur_part"] = regle.valeur;
                    // The row carries the product in the reference currency and keeps its factors
                    // in details: 3 shares at 500 give 1500 with parts 3 and valeur_part 500.
                    l.push_back(mvt(mid, QStringLiteral("epargne"), reference, double(n) * regle.valeur, std::move(d)));
                }
            } else {
                const double tape = montantLibre(id);
                const std::optional<double> c = converti(id);
                // No row is written for a blank, zero or refused text, nor when the conversion
                // fails. The last two would lose savings without a word, which is why
                // epargnesRefusees and tauxManquant come before validation.
                if (tape > 0 && c) {
                    const QString dev = devisesEpargne.value(id, reference);
                    Json d = Json::object();
                    if (dev != reference) {
                        d["origine_devise"] = u8(dev);
                        d["origine_montant"] = tape;
                        d["taux"] = devises ? devises->taux.value(dev) : 0.0;
                    }
                    l.push_back(mvt(mid, QStringLiteral("epargne"), reference, *c, std::move(d)));
                }
            }
        }
        // The tick decides, not the presence: changerStatut sets it from the status, but an absent
        // member whose tick is put back still contributes.
        if (solid && solidarite.value(id) && solidMontant > 0)
            l.push_back(mvt(mid, QStringLiteral("solidarite"), solidDevise, solidMontant, Json::object()));
        const bool present = estPresent(id);
        // An absent member cannot pay on the spot, so his fines become amende_due whatever
        // payerPlusTard says, and encaisse leaves them out of the cash.
        const bool paye = present && !payerPlusTard.value(id);
        for (const QString &code : sanctionsChoisies.value(id)) {
            const std::optional<Sanction> s = sanction(code);
            // Skips a code the settings do not define, and any amount that is not above 0; written
            // this way the test also rejects NaN.
            if (!s || !(s->montant > 0))
                continue;
            Json d = s->details();
            d["origine"] = "reunion";
            l.push_back(mvt(mid, paye ? QStringLiteral("sanction") : QStringLiteral("amende_due"), s->devise,
                s->montant, std::move(d)));
        }
        if (present && reglerAmendes.value(id)) {
            // Kept in a local because amendesDe returns by value: begin() and end() taken from two
            // separate calls would belong to different objects.
            const Json dues = amendesDe(id);
            for (auto it = dues.begin(); it != dues.end(); ++it) {
                Json d = Json::object();
                d["categorie"] = "Règlement des amendes";
                d["dette"] = true;
                // A settled fine is written as a "sanction" row, one per currency owed, so it
                // enters the cash; the dette flag marks it off from a fine given today.
                l.push_back(mvt(mid, QStringLiteral("sanction"), qs(it.key()), regles::_d(it.value()), std::move(d)));
            }
        }
    }
    return l;
}

Json ReunionModele::mouvementsTous() const
{
    Json l = mouvementsReunion();
    // The expenses and aid carry the meeting's final date, as the members'
    // rows do, even when the date was changed after they were added.
    const std::string jour = u8(credits::jour(date));
    for (const Json *liste : {&depenses, &aides})
        if (liste->is_array())
            for (const Json &r : *liste) {
                // The date is changed on the copy in l, so the rows kept in depenses and aides
                // stay untouched and follow any later change of date. An entry that is not an
                // object passes through as it is.
                l.push_back(r);
                if (l.back().is_object())
                    l.back()["date_mouvement"] = jour;
            }
    return l;
}

ConfigCasSociaux ReunionModele::casSociaux() const
{
    return ConfigCasSociaux::de(cfg(), reference);
}

Json ReunionModele::ligneAide(const Json &membre, const CasSocial &cas, const QString &devise, double montant) const
{
    Json d = Json::object();
    d["motif"] = u8(QStringLiteral("Cas social : ") + cas.nom);
    d["note"] =
        u8(json::valeurTexte(membre, "numero") + QStringLiteral(". ") + json::valeurTexte(membre, "nom_complet"));
    d["cas"] = u8(cas.nom);
    d["beneficiaire"] = json::champ(membre, "id");
    // solidReunion subtracts this figure while encaisse subtracts montant. As both are equal, an
    // aid of 50 lowers the solidarity box by 50 and leaves the main box unchanged.
    d["sur_solidarite"] = montant;
    d["sur_amendes"] = 0;
    // The member id is null because the row is an expense of the group, not a movement of the
    // beneficiary.
    return mvt(Json(), QStringLiteral("depense"), devise, montant, std::move(d));
}

qint64 ReunionModele::solidariteDisponible(Lignes mouvementsOrg, const QString &devise) const
{
    const caisse::DecimalesDe dec = [this](const QString &c) { return decDe(c); };
    const Json tous = mouvementsTous();
    return caisse::potsDepense(mouvementsOrg, tous, dec).valeur(devise).solidariteDisponible();
}

Montant::Champ ReunionModele::lireMontantAide(const QString &texte, const QString &devise) const
{
    return Montant::lireChamp(texte, devise, decDe(devise), QStringLiteral("Indique le montant de l'aide."));
}

std::optional<QString> ReunionModele::refusMontantAide(const QString &texte, const QString &devise) const
{
    Montant::Champ lu = lireMontantAide(texte, devise);
    if (!lu.ok())
        return std::move(lu.refus);
    return std::nullopt;
}

// Expects the aid not to be in aides yet: solidariteDisponible already deducts the rows held
// there, so an added aid would count twice.
std::optional<QString> ReunionModele::refusAide(Lignes mouvementsOrg, const QString &devise, double montant) const
{
    const int d = decDe(devise);
    const caisse::DecimalesDe dec = [this](const QString &c) { return decDe(c); };
    if (caisse::potsDepense(mouvementsOrg, mouvementsTous(), dec).valeur(devise).depasse)
        return caisse::texteDepasse(devise, d);
    const qint64 dispo = solidariteDisponible(mouvementsOrg, devise);
    // Both sides are whole minor units, so no decimal residue can tip the comparison, and an aid
    // that takes exactly what is left is accepted.
    if (dispo >= credits::_u(montant, d))
        return std::nullopt;
    return QStringLiteral("Disponible : ") + Montant(dispo, devise, d).texte()
        + QStringLiteral(". L'aide ne peut pas être prise sur l'épargne ni sur les intérêts : le groupe doit décider.");
}

// Compares the pots of the organisation's movements alone with the pots once this meeting is
// added, and reports the first currency where the meeting makes a deficit worse.
std::optional<QString> ReunionModele::fondsInsuffisant(Lignes mouvementsOrg) const
{
    const caisse::DecimalesDe dec = [this](const QString &c) { return decDe(c); };
    const Json tous = mouvementsTous();
    const caisse::ParCle<caisse::Caisse> avant = caisse::calculerCaisse(mouvementsOrg, dec);
    const caisse::ParCle<caisse::Caisse> apres = caisse::potsDepense(mouvementsOrg, tous, dec);
    for (const auto &e : apres) {
        const caisse::Caisse sans = avant.valeur(e.first);
        qint64 manque = 0;
        // Both conditions are needed: a pot at -200 before and after is not this meeting's doing
        // and is ignored, while one going from -200 to -500 reports the full 500, not the 300
        // added. Shortfalls of fines and solidarity in one currency are summed.
        if (e.second.amendesDisponibles() < 0 && e.second.amendesDisponibles() < sans.amendesDisponibles())
            manque -= e.second.amendesDisponibles();
        if (e.second.solidariteDisponible() < 0 && e.second.solidariteDisponible() < sans.solidariteDisponible())
            manque -= e.second.solidariteDisponible();
        if (manque > 0) {
            const int d = decDe(e.first);
            return QStringLiteral("Il manque ") + Montant(manque, e.first, d).texte()
                + QStringLiteral(". Les dépenses ne sont jamais prises sur les intérêts : le groupe doit décider.");
        }
    }
    return std::nullopt;
}

// The reference is kept out of the sorted list and then put in front, so it appears exactly once,
// even when the meeting moved no cash in it.
QStringList ReunionModele::devsCaisse(const Json &e) const
{
    QStringList autres;
    if (e.is_object())
        for (auto it = e.begin(); it != e.end(); ++it) {
            const QString c = qs(it.key());
            if (c != reference && !autres.contains(c))
                autres << c;
        }
    std::sort(autres.begin(), autres.end());
    autres.prepend(reference);
    return autres;
}

// Splits each currency's net cash into a main box and a solidarity box that add up to it: a net of
// 1000 with 300 of solidarity gives 700 and 300. The solidarity part is computed from the current
// entries, so e has to come from the same state.
QList<QPair<QString, double>> ReunionModele::caissesAttendues(const Json &e) const
{
    QList<QPair<QString, double>> r;
    const bool solid = aModule(QStringLiteral("solidarite"));
    const Json s = solid ? reunion::solidReunion(mouvementsTous()) : Json::object();
    for (const QString &dev : devsCaisse(e)) {
        const double net = json::nombre(e, u8(dev));
        const double part = json::nombre(s, u8(dev));
        r << qMakePair(dev, solid ? net - part : net);
        // The reference always gets its solidarity box when the module is on; another currency
        // gets one only if solidarity moved in it.
        if (solid && (dev == reference || credits::sansResidu(part) != 0))
            r << qMakePair(QStringLiteral("solidarite|") + dev, part);
    }
    return r;
}

Json ReunionModele::bilanCaisse(const Json &e) const
{
    Json b = Json::object();
    for (const auto &[cle, attendu] : caissesAttendues(e)) {
        const int dec = decDe(reunion::deviseCle(cle));
        Json ligne = Json::object();
        const double a = reunion::arrondi(attendu, dec);
        ligne["attendu"] = a;
        const Montant::Champ compte = lectureCompte(cle);
        // compte and ecart are written only for a count that could be read. pointsControle takes a
        // missing compte as a box not counted yet, so writing 0 here would turn it into a
        // shortage.
        if (compte.montant) {
            ligne["compte"] = compte.montant->valeur();
            // a is already rounded, as in verdict, so the gap stored matches the one shown while
            // typing.
            ligne["ecart"] = reunion::arrondi(compte.montant->valeur() - a, dec);
        }
        // Trimmed so that a justification made of spaces is empty and pointsControle still asks
        // for one.
        ligne["justification"] = u8(textesJustification.value(cle).trimmed());
        b[u8(cle)] = std::move(ligne);
    }
    return b;
}

// --- Validation -----------------------------------------------------------------------------

Montant::Champ ReunionModele::lectureCompte(const QString &cle) const
{
    const QString devise = reunion::deviseCle(cle);
    return reunion::lireMontant(textesCompte.value(cle), devise, decDe(devise));
}

QList<SaisieRefusee> ReunionModele::epargnesRefusees() const
{
    QList<SaisieRefusee> l;
    // In share mode the savings field is not shown: its text is not read.
    if (!aModule(QStringLiteral("epargne")) || modeParts())
        return l;
    for (const QString &id : m_ids) {
        Montant::Champ lu = lectureEpargne(id);
        // The ids come from m_ids, so membre(id) finds a row and can be dereferenced below.
        if (!lu.ok())
            l << SaisieRefusee{QStringLiteral("Épargne ") + deNom(json::valeurTexte(*membre(id), "nom_complet")),
                std::move(lu.refus), id, QString()};
    }
    return l;
}

QList<SaisieRefusee> ReunionModele::saisiesRefusees() const
{
    QList<SaisieRefusee> l = epargnesRefusees();
    // The boxes shown only: a count typed in a box the meeting no longer
    // touches has no field left to correct.
    for (const auto &[cle, attendu] : caissesAttendues(encaisse())) {
        Montant::Champ lu = lectureCompte(cle);
        if (!lu.ok())
            l << SaisieRefusee{
                QStringLiteral("Montant compté, ") + reunion::libCaisse(cle), std::move(lu.refus), QString(), cle};
    }
    return l;
}

std::optional<QString> ReunionModele::tauxManquant() const
{
    // Neither share mode nor a disabled savings module uses the typed texts, so a leftover
    // currency choice must not block the validation.
    if (modeParts() || !aModule(QStringLiteral("epargne")))
        return std::nullopt;
    for (const QString &id : m_ids)
        if (montantLibre(id) > 0 && !converti(id))
            return QStringLiteral("Taux manquant pour ") + devisesEpargne.value(id) + QStringLiteral(" (membre ")
                + json::valeurTexte(*membre(id), "numero") + QStringLiteral("). Définis-le dans Devises et taux.");
    return std::nullopt;
}

// Lists the boxes, then absences without a fine, fines left unpaid, and last the receipts
// reminder, which is always present. The first flag is true only for a box that matches or whose
// gap is justified; the second only for unpaid fines and receipts.
QList<PointControle> ReunionModele::pointsControle(const Json &bilan) const
{
    QList<PointControle> p;
    if (bilan.is_object())
        for (auto it = bilan.begin(); it != bilan.end(); ++it) {
            const QString cle = qs(it.key());
            const QString dev = reunion::deviseCle(cle);
            const int dec = decDe(dev);
            const QString nom = reunion::libCaisse(cle);
            auto montant = [&](double x) { return Montant::texteDe(x, dev, dec); };
            const Json &l = it.value();
            if (!json::trouver(l, "compte")) {
                p << PointControle{nom + QStringLiteral(" : montant compté pas encore saisi (attendu ")
                        + montant(json::nombre(l, "attendu")) + QLatin1Char(')'),
                    false, false};
                continue;
            }
            const double ecart = json::nombre(l, "ecart");
            if (credits::sansResidu(ecart) == 0)
                p << PointControle{
                    nom + QStringLiteral(" : le montant compté correspond au montant attendu"), true, false};
            else if (json::texte(l, "justification").isEmpty())
                p << PointControle{
                    nom + QStringLiteral(" : écart de ") + montant(ecart) + QStringLiteral(" à justifier"), false,
                    false};
            else
                p << PointControle{
                    nom + QStringLiteral(" : écart de ") + montant(ecart) + QStringLiteral(" justifié"), true, false};
        }
    // Asked only when the organisation has fines to give. The count takes members with status
    // "absent" and no fine chosen, so one whose automatic fine was removed by hand shows up here.
    if (!sanctions().isEmpty()) {
        int n = 0;
        for (const QString &id : m_ids)
            n += statuts.value(id) == QLatin1String("absent") && sanctionsChoisies.value(id).isEmpty();
        if (n > 0)
            p << PointControle{
                QString::number(n) + QStringLiteral(" absent(s) injustifié(s) sans sanction"), false, false};
    }
    int dus = 0;
    // A debt being settled at this meeting is not counted, since mouvementsReunion writes its
    // payment.
    for (const QString &id : m_ids)
        dus += !amendesDe(id).empty() && !reglerAmendes.value(id);
    if (dus > 0)
        p << PointControle{
            QString::number(dus) + QStringLiteral(" membre(s) ont encore des amendes à payer"), false, true};
    p << PointControle{QStringLiteral("Après validation : envoyer son reçu à chacun des ")
            + QString::number(m_ids.size()) + QStringLiteral(" membres"),
        false, true};
    return p;
}

Json ReunionModele::presences() const
{
    Json l = Json::array();
    for (const QString &id : m_ids) {
        Json p = Json::object();
        p["reunion_id"] = u8(reunionId);
        p["membre_id"] = u8(id);
        p["statut"] = u8(statuts.value(id));
        l.push_back(std::move(p));
    }
    return l;
}

Json ReunionModele::ligneReunion(const Json &bilan, const Json &controleFin) const
{
    Json r = Json::object();
    r["id"] = u8(reunionId);
    r["organisation_id"] = u8(json::texte(org, "id"));
    r["date_reunion"] = u8(credits::jour(date));
    r["heure"] = u8(heure.toString(QStringLiteral("HH:mm")));
    r["verrouillee"] = true;
    Json b = Json::object();
    b["caisse"] = bilan;
    // The closing entries are laid beside "caisse" in the same object, so a key of that name in
    // controleFin would replace the cash check.
    if (controleFin.is_object())
        for (auto it = controleFin.begin(); it != controleFin.end(); ++it)
            b[it.key()] = it.value();
    r["bilan"] = std::move(b);
    return r;
}

// Runs no check of its own: saisiesRefusees and tauxManquant must come back empty first, as their
// cases simply give no row. bilan is taken as passed while the movements are rebuilt now, so it
// has to be computed from the same entries.
Json ReunionModele::operation(const Json &bilan, const Json &controleFin) const
{
    return operations::reunion(json::texte(org, "id"), ligneReunion(bilan, controleFin), presences(), mouvementsTous());
}
