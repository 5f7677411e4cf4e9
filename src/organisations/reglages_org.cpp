/*
 * Reads the currency and settings forms of an organisation into numbers or refusal messages, and
 * carries its configuration from Json to form and back. remplir fills a FormReglages, lire turns
 * its texts into values by key plus a first refusal, and configuration writes those values over an
 * existing configuration. Keys such as "partMax" or "alerte3" link all these steps, so a new field
 * needs its key in each. Check the refusal before calling configuration, which replaces a missing
 * value by a default. The remaining functions check the protection code and build sanctions,
 * social cases and their suggestions.
 */
#include "organisations/reglages_org.h"
#include "base/libelles.h"

#include "base/empreinte.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "credits/echeancier_ui.h"
#include "base/montant.h"
#include "base/nombres.h"
#include "engine/credits.h"

namespace devises_org {

// Reads with the same empty rule as lectureConverti, so the number and the message under the field
// come from the same reading.
double montantConverti(const QString &texte)
{
    // Nothing is recorded: the result line shows 0 while the field, framed
    // by lectureConverti, says what does not read.
    const nombres::Champ c = nombres::lireChamp(texte, {});
    return c.valeur ? *c.valeur : 0;
}

QString lectureConverti(const QString &texte)
{
    return nombres::refusNomme(QStringLiteral("Montant"), nombres::lireChamp(texte, {}).refus);
}

// Tries the conversion with 1 because only the existence of a rate matters, not the amount typed.
bool resultatManquant(const InfoDevises &t, const QString &de, const QString &vers)
{
    return !t.convertir(1, de, vers).has_value();
}

// The number of decimals is that of the target currency, not the source. A missing rate gives a
// message instead of a misleading 0.
QString resultat(const InfoDevises &t, double montant, const QString &de, const QString &vers)
{
    const std::optional<double> r = t.convertir(montant, de, vers);
    if (!r)
        return QStringLiteral("Taux manquant : définis-le ci-dessous.");
    return QString::fromStdString(credits::texteFixe(*r, t.decimalesDe(vers))) + u' ' + vers;
}

// Proposes the second currency towards the first, which ligneTaux treats as the reference. ["CDF",
// "USD"] gives USD to CDF; a single code is used on both sides, and no code gives two empty
// strings.
QPair<QString, QString> paireInitiale(const QStringList &codes)
{
    if (codes.isEmpty())
        return {};
    return {codes.size() >= 2 ? codes.at(1) : codes.at(0), codes.at(0)};
}

// The stored rate is the worth of one unit of code in the reference currency, the first of the
// codes. value(0) yields an empty string when there are no codes, where at(0) would be out of
// range.
QString ligneTaux(const InfoDevises &t, const QString &code)
{
    const QString reference = t.codes.value(0);
    const auto it = t.taux.constFind(code);
    if (it == t.taux.constEnd())
        return QStringLiteral("1 ") + code + QStringLiteral(" = taux non défini");
    return QStringLiteral("1 ") + code + QStringLiteral(" = ") + QString::fromStdString(credits::texteCourt(*it)) + u' '
        + reference;
}

namespace {
// Shared by tauxSaisi and lectureTaux, so a rate cannot be judged by one rule when recorded and by
// another under the field.
nombres::Regle regleTaux()
{
    return {.vide = QStringLiteral("Indique le taux de change."), .minExclu = true};
}
} // namespace

std::optional<double> tauxSaisi(const QString &texte)
{
    return nombres::lireChamp(texte, regleTaux()).valeur;
}

QString lectureTaux(const QString &texte)
{
    return nombres::refusNomme(
        QStringLiteral("Taux de change"), nombres::lireChamp(texte, regleTaux()).refus, regleTaux().vide);
}

// A fresh id is drawn at each call, so this describes a new rate row and not a change to an
// earlier one. The direction is the one ligneTaux displays: from code to the reference. date_effet
// is a plain day, cree_le a UTC instant with milliseconds.
Json ligneTauxManuel(const QString &org, const QString &code, const QString &reference, double taux)
{
    Json l = Json::object();
    l["id"] = u8(horsligne::nouvelId());
    l["organisation_id"] = u8(org);
    l["devise_source"] = u8(code);
    l["devise_cible"] = u8(reference);
    l["taux"] = taux;
    l["date_effet"] = u8(Horloge::aujourdhui().toString(Qt::ISODate));
    l["cree_le"] = u8(Horloge::maintenantUtc().toString(Qt::ISODateWithMs));
    return l;
}

// Offers the world's currencies not yet among the organisation's codes, as (code, "code · name")
// pairs in their original order. Entries without a code are skipped, and a list that is not an
// array gives no choices.
QList<QPair<QString, QString>> ajoutables(const InfoDevises &t)
{
    QList<QPair<QString, QString>> r;
    if (!t.monde.is_array())
        return r;
    for (const Json &d : t.monde) {
        const QString code = json::texte(d, "code");
        if (code.isEmpty() || t.codes.contains(code))
            continue;
        r.append({code, code + QStringLiteral(" · ") + json::texte(d, "nom")});
    }
    return r;
}

QString messageMiseAJour(int n)
{
    return n > 0 ? QString::number(n) + QStringLiteral(" taux mis à jour.")
                 : QStringLiteral("Les taux sont déjà à jour.");
}

} // namespace devises_org

namespace reglages_org {

// A zero becomes an empty field. The way back holds because configuration uses 0 as the default
// for the share value and the two penalty figures filled through here.
QString n(double v)
{
    return v == 0 ? QString() : regles::fmtTaux(v);
}

namespace {

const QString kPartVide = QStringLiteral("Indique la valeur d'une part, ou désactive l'épargne en parts.");
const QString kPenaliteVide = QStringLiteral("Indique le pourcentage de la pénalité de retard, ou choisis « Aucune ».");

// How one field is to be read. When devise holds a value, even an empty string, lu reads an
// amount; otherwise it reads a plain number with regle. An empty libelle marks an unknown key.
struct LectureReglage
{
    QString libelle;
    nombres::Regle regle;
    std::optional<QString> devise; // an amount, in this currency (empty: the loan's)
    // False only for a share value that is required; lu hands it to Montant::lireChamp as its last
    // argument.
    bool zero = true;
};

// The rule of a key is not fixed: it depends on the enabled modules and on the other choices of
// the form, so it must be asked again whenever one of them changes.
LectureReglage lectureReglage(const FormReglages &f, const QStringList &modules, const QString &cle)
{
    const nombres::Regle compte{.entier = true};
    const QString pc = QStringLiteral("%");
    if (cle == u"partValeur") {
        // An empty share value is refused only when the savings module is on and shares are
        // active; otherwise no text is given for the empty case.
        const bool exigee = modules.contains(QStringLiteral("epargne")) && f.partsActif;
        return {QStringLiteral("Valeur d'une part"), {.vide = exigee ? kPartVide : QString()}, QString(), !exigee};
    }
    if (cle == u"partMin")
        return {QStringLiteral("Minimum de parts par réunion"), compte};
    if (cle == u"partMax")
        return {QStringLiteral("Maximum de parts par réunion"), compte};
    if (cle == u"solMontant")
        return {QStringLiteral("Solidarité par membre et par réunion"), {}, f.solDevise};
    if (cle == u"retardInteret")
        return {QStringLiteral("Intérêt de retard"), {.unite = pc}};
    if (cle == u"penTaux") {
        // Same idea as the share value: the percentage is required only with the credit module on
        // and the mode "pourcentage". With another mode the field may stay empty.
        const bool exige = modules.contains(QStringLiteral("credit")) && f.penMode == u"pourcentage";
        return {QStringLiteral("Pourcentage de la pénalité"),
            {.vide = exige ? kPenaliteVide : QString(), .minExclu = exige, .unite = pc}};
    }
    // The QString() in third place is a present but empty currency, not an absent one, so lu still
    // reads this field as an amount.
    if (cle == u"penMontant")
        return {QStringLiteral("Montant de la pénalité"), {}, QString()};
    // The cycle lasts a whole number of months between 1 and 120.
    if (cle == u"cycleMois")
        return {
            QStringLiteral("Durée du cycle"), {.min = 1, .max = 120, .entier = true, .unite = QStringLiteral("mois")}};
    if (cle == u"membresMax")
        return {QStringLiteral("Nombre maximum de membres"), compte};
    if (cle == u"partsCycleMax")
        return {QStringLiteral("Parts maximum sur le cycle"), compte};
    if (cle == u"creditMultiple")
        return {QStringLiteral("Crédit maximum (fois l'épargne)"), {}};
    // The position is the digit of the key, so "alerte3" is "Réunions sans le minimum de parts".
    // The same order is used when remplir fills f.alertes and when configuration reads the values;
    // changing one alone would mix up the thresholds.
    static const QStringList alertes = {QStringLiteral("Absences de suite"), QStringLiteral("Absences dans le cycle"),
        QStringLiteral("Retards dans le cycle"), QStringLiteral("Réunions sans le minimum de parts"),
        QStringLiteral("Jours avant l'échéance")};
    // mid(6) drops the word "alerte" and leaves the digit. A number past the list gives an empty
    // label, which lu handles as an unknown key.
    if (cle.startsWith(u"alerte"))
        return {alertes.value(cle.mid(6).toInt()), compte};
    return {};
}

// The fields the form shows, in its order.
QStringList clesLues(const FormReglages &f)
{
    // The order decides which refusal lire reports first, and a field hidden by the form's choices
    // is left out so that it cannot block saving. partMax must stay in the list, since lire
    // compares both bounds of the parts when it reaches that key.
    QStringList l;
    if (f.partsActif)
        l << QStringLiteral("partValeur") << QStringLiteral("partMin") << QStringLiteral("partMax");
    l << QStringLiteral("solMontant") << QStringLiteral("retardInteret");
    if (f.penMode == u"pourcentage")
        l << QStringLiteral("penTaux");
    if (f.penMode == u"fixe")
        l << QStringLiteral("penMontant");
    for (int i = 0; i < 5; ++i)
        l << QStringLiteral("alerte") + QString::number(i);
    l << QStringLiteral("membresMax") << QStringLiteral("partsCycleMax") << QStringLiteral("creditMultiple")
      << QStringLiteral("cycleMois");
    return l;
}

} // namespace

// Recognises the field by its address, not its text, so champ must point into this very f; a
// pointer into a copy of the form gives an empty key.
QString cleDe(const FormReglages &f, const QString *champ)
{
    const std::pair<const QString *, const char *> table[] = {{&f.partValeur, "partValeur"}, {&f.partMin, "partMin"},
        {&f.partMax, "partMax"}, {&f.solMontant, "solMontant"}, {&f.retardInteret, "retardInteret"},
        {&f.penTaux, "penTaux"}, {&f.penMontant, "penMontant"}, {&f.cycleMois, "cycleMois"},
        {&f.membresMax, "membresMax"}, {&f.partsCycleMax, "partsCycleMax"}, {&f.creditMultiple, "creditMultiple"}};
    for (const auto &[adresse, cle] : table)
        if (adresse == champ)
            return QLatin1String(cle);
    for (int i = 0; i < 5; ++i)
        if (&f.alertes[size_t(i)] == champ)
            return QStringLiteral("alerte") + QString::number(i);
    return {};
}

// The reverse of cleDe. It asks cleDe for the key of each named field, so the pairs are written in
// one place only. An unknown key gives an empty text.
QString texteDe(const FormReglages &f, const QString &cle)
{
    for (const QString *t : {&f.partValeur, &f.partMin, &f.partMax, &f.solMontant, &f.retardInteret, &f.penTaux,
             &f.penMontant, &f.cycleMois, &f.membresMax, &f.partsCycleMax, &f.creditMultiple})
        if (cleDe(f, t) == cle)
            return *t;
    for (size_t i = 0; i < f.alertes.size(); ++i)
        if (cle == QStringLiteral("alerte") + QString::number(i))
            return f.alertes[i];
    return {};
}

// The one reader of a settings field, used by lecture for a single field and by lire for the whole
// form, so both give the same verdict. The text is passed apart from f, which lets a caller check
// a text the form does not hold yet.
nombres::Champ lu(const FormReglages &f, const QStringList &modules, const QString &cle, const QString &texte)
{
    const LectureReglage l = lectureReglage(f, modules, cle);
    // An unknown key comes back without a value and without a refusal.
    if (l.libelle.isEmpty())
        return {};
    nombres::Champ c;
    if (l.devise) {
        const Montant::Champ m = Montant::lireChamp(texte, *l.devise, f.decimales, l.regle.vide, l.zero);
        c.refus = m.refus;
        // An amount may be absent without any refusal; the value is then left unset, so that
        // configuration can apply its default.
        if (m.montant)
            c.valeur = m.montant->valeur();
    } else {
        c = nombres::lireChamp(texte, l.regle);
    }
    // The label is added here once, for both ways of reading.
    c.refus = nombres::refusNomme(l.libelle, c.refus, l.regle.vide);
    return c;
}

QString lecture(const FormReglages &f, const QStringList &modules, const QString &cle, const QString &texte)
{
    return lu(f, modules, cle, texte).refus;
}

QString loc(const Json &org)
{
    return json::texte(org, "devise_reference");
}

// Sections with a type of their own are read by their de function, which handles what the Json
// lacks; the others are read by hand below. The organisation gives the reference currency, used
// where a currency is missing, and the type the group rules depend on.
FormReglages remplir(const Json &cfg, const Json &org)
{
    FormReglages f;
    const QString reference = loc(org);
    const ConfigParts p = ConfigParts::de(cfg);
    f.partsActif = p.actif;
    f.partValeur = n(p.valeur);
    f.partMin = QString::number(p.min);
    f.partMax = QString::number(p.max);

    const Json *sol = json::trouver(cfg, "solidarite");
    if (sol && sol->is_object()) {
        const Json *m = json::trouver(*sol, "montant");
        // Missing, null and the number 0 all show as an empty field. Any other value, even one
        // that is not a number, is shown as text and will be judged by lire.
        const bool nul = !m || m->is_null() || (m->is_number() && m->get<double>() == 0);
        f.solMontant = nul ? QString() : json::enTexte(*m);
        const Json *d = json::trouver(*sol, "devise");
        f.solDevise = d && d->is_string() ? json::commeTexte(*d) : reference;
    } else {
        f.solDevise = reference;
    }

    f.sanctions = regles::sanctionsDe(cfg, reference);

    const ConfigRetard r = ConfigRetard::de(cfg);
    // No rate and a rate of 0 are different here, so n() is not used: it would show both as empty.
    // configuration keeps the difference on the way back.
    f.retardInteret = r.tauxInteret ? regles::fmtTaux(*r.tauxInteret) : QString();
    f.penMode = r.mode;
    f.penBase = r.base;
    f.penRepetee = r.repetee;
    f.penTaux = n(r.taux);
    f.penMontant = n(r.montant);

    const SeuilsAlertes a = SeuilsAlertes::de(cfg);
    // The order must match the labels in lectureReglage and the keys "alerte0" to "alerte4" in
    // configuration.
    f.alertes = {QString::number(a.absencesSuite), QString::number(a.absencesTotal), QString::number(a.retardsTotal),
        QString::number(a.epargneManquee), QString::number(a.joursEcheance)};

    // The same 12 as the default in configuration, so an organisation without this key sees the
    // length that would be saved.
    f.cycleMois = json::estNul(cfg, "cycle_mois") ? QStringLiteral("12") : json::valeurTexte(cfg, "cycle_mois");

    const ConfigGroupe g = ConfigGroupe::de(cfg, regles::typeCodeDe(org));
    f.membresMax = QString::number(g.membresMax);
    f.partsCycleMax = QString::number(g.partsCycleMax);
    f.creditMultiple = regles::fmtTaux(g.creditMultiple);
    f.interetMode = g.interetMode;

    f.echeanciers = echeancier_ui::echeanciersActifs(org, cfg);

    const ConfigCasSociaux c = ConfigCasSociaux::de(cfg, reference);
    f.casActif = c.actif;
    f.cas = c.liste;

    // A date that cannot be read is treated like a missing one: the field of the form is not set.
    if (!json::estNul(cfg, "cycle_debut")) {
        const std::optional<QDate> d = credits::lireJour(json::champ(cfg, "cycle_debut"));
        if (d)
            f.cycleDebut = d;
    }
    return f;
}

// Works in two passes. The first reads every field, hidden ones included, and keeps the values and
// the refusals; the second follows the form's order and stops at the first refusal. With the mode
// "fixe", a percentage of 5 left in its hidden field is thus still in valeurs, while an unreadable
// text there is not reported.
Lecture lire(const FormReglages &f, const QStringList &modules)
{
    Lecture l;
    QStringList cles = {QStringLiteral("partValeur"), QStringLiteral("partMin"), QStringLiteral("partMax"),
        QStringLiteral("solMontant"), QStringLiteral("retardInteret"), QStringLiteral("penTaux"),
        QStringLiteral("penMontant"), QStringLiteral("membresMax"), QStringLiteral("partsCycleMax"),
        QStringLiteral("creditMultiple"), QStringLiteral("cycleMois")};
    for (int i = 0; i < 5; ++i)
        cles << QStringLiteral("alerte") + QString::number(i);
    QHash<QString, QString> refus;
    for (const QString &cle : cles) {
        const nombres::Champ c = lu(f, modules, cle, texteDe(f, cle));
        if (c.valeur)
            l.valeurs.insert(cle, *c.valeur);
        if (!c.ok())
            refus.insert(cle, c.refus);
    }
    for (const QString &cle : clesLues(f)) {
        if (refus.contains(cle)) {
            l.refus = refus.value(cle);
            return l;
        }
        // The bounds of the parts are said with the parts, before the rest.
        if (cle == u"partMax") {
            // An empty field counts as 1 for the minimum and 5 for the maximum. A minimum of 4
            // with an empty maximum passes; a minimum of 6 with an empty maximum is refused, as 5
            // is below 6.
            const double min = l.valeurs.value(QStringLiteral("partMin"), 1);
            const double max = l.valeurs.value(QStringLiteral("partMax"), 5);
            if (!(min >= 0 && max >= 1 && max >= min)) {
                l.refus = QStringLiteral("Nombre de parts : le maximum doit être au moins égal au minimum.");
                return l;
            }
        }
    }
    return l;
}

// Reads the whole form for this answer; a caller that also needs the values should call lire once
// and use both.
std::optional<QString> refus(const FormReglages &f, const QStringList &modules)
{
    return lire(f, modules).refus;
}

// Merges top-level keys only, and derniere wins: {a: 1, b: 2} with {b: 3} gives {a: 1, b: 3}. An
// object under a shared key is replaced whole, not merged inside. Anything that is not an object
// counts as empty.
Json fusionner(const Json &copie, const Json &derniere)
{
    Json m = copie.is_object() ? copie : Json::object();
    if (derniere.is_object())
        for (auto it = derniere.begin(); it != derniere.end(); ++it)
            m[it.key()] = it.value();
    return m;
}

// m is taken by value and written over, so keys not touched here, such as the "code" set by
// avecCode, go through unchanged. Expects a Lecture without refusal: a field that could not be
// read would otherwise be saved as its default.
Json configuration(const FormReglages &f, const Lecture &lus, Json m)
{
    if (!m.is_object())
        m = Json::object();
    // These two keys are dropped and not written again below; erasing an absent key does nothing.
    m.erase("sanction_retard");
    m.erase("autres_penalites");
    // The checks took each whole count as a whole number within 64 bits.
    const auto nombre = [&lus](
                            const char *cle, double defaut) { return lus.valeurs.value(QLatin1String(cle), defaut); };
    const auto compte = [&nombre](const char *cle, qint64 defaut) { return qint64(nombre(cle, double(defaut))); };

    ConfigParts p;
    p.actif = f.partsActif;
    p.valeur = nombre("partValeur", 0);
    // The defaults 1 and 5 must equal those of the bounds check in lire, or a pair accepted there
    // could be saved with a maximum below the minimum.
    p.min = compte("partMin", 1);
    p.max = compte("partMax", 5);
    m["parts"] = p.versJson();

    Json sol = Json::object();
    sol["montant"] = nombre("solMontant", 0);
    sol["devise"] = u8(f.solDevise);
    m["solidarite"] = sol;

    // Rebuilt entirely from the form, so a sanction removed there also leaves the configuration.
    Json sanctions = Json::array();
    for (const Sanction &s : f.sanctions)
        sanctions.push_back(s.versJson());
    m["sanctions"] = sanctions;

    ConfigRetard r;
    // Set only when a value was read: an empty field must stay "no rate" and not become 0, the
    // difference remplir shows.
    if (const auto it = lus.valeurs.constFind(QStringLiteral("retardInteret")); it != lus.valeurs.constEnd())
        r.tauxInteret = *it;
    r.mode = f.penMode;
    // The percentage and the fixed amount are both saved whatever the mode, so the figure of the
    // mode not in use is kept for a later change of mode.
    r.taux = nombre("penTaux", 0);
    r.base = f.penBase;
    r.repetee = f.penRepetee;
    r.montant = nombre("penMontant", 0);
    m["retard_credit"] = r.versJson();

    SeuilsAlertes a;
    // An emptied threshold goes back to its own default: 2, 3, 3, 2 and 7 for "alerte0" to
    // "alerte4".
    a.absencesSuite = compte("alerte0", 2);
    a.absencesTotal = compte("alerte1", 3);
    a.retardsTotal = compte("alerte2", 3);
    a.epargneManquee = compte("alerte3", 2);
    a.joursEcheance = compte("alerte4", 7);
    m["alertes"] = a.versJson();

    m["cycle_mois"] = compte("cycleMois", 12);

    ConfigGroupe g;
    g.membresMax = compte("membresMax", 0);
    g.partsCycleMax = compte("partsCycleMax", 0);
    g.creditMultiple = nombre("creditMultiple", 0);
    g.interetMode = f.interetMode;
    m["regles_groupe"] = g.versJson();

    ConfigCasSociaux c;
    c.actif = f.casActif;
    c.liste = f.cas;
    m["cas_sociaux"] = c.versJson();

    m["echeanciers"] = f.echeanciers;
    // Without a date in the form, the "cycle_debut" already in m is kept, not erased.
    if (f.cycleDebut)
        m["cycle_debut"] = u8(f.cycleDebut->toString(Qt::ISODate));
    return m;
}

// The length is measured without surrounding spaces, but the two texts are compared exactly: "123
// " is too short, and "1234" does not match "1234 ". No value returned means the code is accepted.
std::optional<QString> refusNouveauCode(const QString &nouveau, const QString &confirmation)
{
    if (nouveau.trimmed().size() < 4)
        return QStringLiteral("Le code doit avoir au moins 4 caractères.");
    if (nouveau != confirmation)
        return QStringLiteral("Les deux codes ne sont pas identiques.");
    return std::nullopt;
}

// Stores the result of empreinte, not the code itself, and leaves the other keys alone. The code
// is not trimmed here, so any later comparison must use the text exactly as typed.
Json avecCode(Json cfg, const QString &code)
{
    if (!cfg.is_object())
        cfg = Json::object();
    cfg["code"] = u8(reglages::empreinte(code));
    return cfg;
}

// The first text of each pair is the code kept in a sanction's declencheur, the second what is
// displayed. suggestionsSanctions uses the same codes, so they must change together.
const Libelles &declencheurs()
{
    static const Libelles l = {
        {QStringLiteral("aucun"), QStringLiteral("Appliquée à la main")},
        {QStringLiteral("retard"), QStringLiteral("Automatique : retard à la réunion")},
        {QStringLiteral("absence"), QStringLiteral("Automatique : absence injustifiée")},
    };
    return l;
}

const Libelles &gravites()
{
    static const Libelles l = {
        {QStringLiteral("normale"), QStringLiteral("Normale")},
        {QStringLiteral("grave"), QStringLiteral("Grave (alerte rouge)")},
    };
    return l;
}

QString libelleDeclencheur(const QString &code)
{
    return libelleDe(declencheurs(), code, code);
}

// Each entry gives a name, a trigger code from declencheurs and a severity code from gravites, in
// the field order of SuggestionSanction. No amount is proposed. Since nomPris compares names,
// rewording one offers it again to groups that already took it.
const QList<SuggestionSanction> &suggestionsSanctions()
{
    static const QList<SuggestionSanction> s = {
        {QStringLiteral("Retard à la réunion"), QStringLiteral("retard"), QStringLiteral("normale")},
        {QStringLiteral("Absence injustifiée"), QStringLiteral("absence"), QStringLiteral("normale")},
        {QStringLiteral("Atteinte grave aux règles du groupe"), QStringLiteral("aucun"), QStringLiteral("grave")},
        {QStringLiteral("Indiscipline pendant la réunion"), QStringLiteral("aucun"), QStringLiteral("normale")},
        {QStringLiteral("Non-respect d'une décision du groupe"), QStringLiteral("aucun"), QStringLiteral("normale")},
        {QStringLiteral("Oubli du carnet ou de la carte de membre"), QStringLiteral("aucun"),
            QStringLiteral("normale")},
    };
    return s;
}

const QStringList &suggestionsCas()
{
    static const QStringList s = {
        QStringLiteral("Décès du membre"),
        QStringLiteral("Décès du conjoint ou d'un enfant"),
        QStringLiteral("Décès d'un parent (père ou mère)"),
        QStringLiteral("Maladie grave ou hospitalisation"),
        QStringLiteral("Naissance"),
        QStringLiteral("Mariage"),
        QStringLiteral("Incendie, inondation ou catastrophe"),
        QStringLiteral("Vol ou perte de biens"),
    };
    return s;
}

namespace {
// Ignores case but nothing else: "naissance" hides the suggestion "Naissance", while a name with
// one more word does not. Works for any element type with a nom.
template<typename T> bool nomPris(const QList<T> &liste, const QString &nom)
{
    const QString bas = nom.toLower();
    for (const T &e : liste)
        if (e.nom.toLower() == bas)
            return true;
    return false;
}
} // namespace

QList<SuggestionSanction> suggestionsSanctionsRestantes(const QList<Sanction> &sanctions)
{
    QList<SuggestionSanction> r;
    for (const SuggestionSanction &s : suggestionsSanctions())
        if (!nomPris(sanctions, s.nom))
            r.append(s);
    return r;
}

QStringList suggestionsCasRestantes(const QList<CasSocial> &cas)
{
    QStringList r;
    for (const QString &s : suggestionsCas())
        if (!nomPris(cas, s))
            r.append(s);
    return r;
}

// Adds the currencies already used by solidarity and the sanctions, so a stored choice stays in
// the list even when the table lacks it. A table of [CDF] with solidarity and a sanction in USD
// gives [CDF, USD]. The reference is used only when there is no table at all, not when the table
// is empty.
QStringList codes(const std::optional<QStringList> &codesTable, const QString &reference,
    const QString &deviseSolidarite, const QList<Sanction> &sanctions)
{
    QStringList r = codesTable ? *codesTable : QStringList{reference};
    auto ajouter = [&r](const QString &c) {
        if (!c.isEmpty() && !r.contains(c))
            r.append(c);
    };
    ajouter(deviseSolidarite);
    for (const Sanction &s : sanctions)
        ajouter(s.devise);
    return r;
}

QString nouveauCode()
{
    return horsligne::nouvelId().left(8);
}

QString texteMontant(double v)
{
    return regles::fmtTaux(v);
}

QString detailSanction(const Sanction &s)
{
    return texteMontant(s.montant) + u' ' + s.devise + QStringLiteral(" · ") + libelleDeclencheur(s.declencheur);
}

QString detailCas(const CasSocial &c)
{
    // An amount of 0 is what casSaisi stores for an empty field, hence the "case by case" text.
    if (c.montant > 0)
        return QStringLiteral("Aide prévue : ") + texteMontant(c.montant) + u' ' + c.devise;
    return QStringLiteral("Montant décidé au cas par cas");
}

// The text for an empty amount is the one sanctionSaisie gives for an empty name, so both gaps
// lead to the same message. The arguments must stay equal to those of the second reading there.
QString lectureMontantSanction(const QString &texte, const QString &devise)
{
    const QString vide = QStringLiteral("Indique un intitulé et un montant.");
    return nombres::refusNomme(QStringLiteral("Montant fixe"), Montant::lireChamp(texte, devise, 2, vide).refus, vide);
}

// The final true, not given for sanctions, goes with an aid that may be left empty.
QString lectureAideCas(const QString &texte, const QString &devise)
{
    return nombres::refusNomme(
        QStringLiteral("Aide prévue"), Montant::lireChamp(texte, devise, 2, QString(), true).refus);
}

// Returns either the finished sanction or, as a QString, the reason for refusing it. The name is
// checked before the amount, so only the first problem is reported.
std::variant<Sanction, QString> sanctionSaisie(const std::optional<Sanction> &existante, const QString &code,
    const QString &nom, const QString &montant, const QString &devise, const QString &declencheur,
    const QString &gravite)
{
    const QString vide = QStringLiteral("Indique un intitulé et un montant.");
    if (nom.trimmed().isEmpty())
        return vide;
    // Must come before the next step, which takes the amount without testing that it exists. This
    // relies on both readings using the same text, currency, 2 decimals and empty-field message.
    if (const QString r = lectureMontantSanction(montant, devise); !r.isEmpty())
        return r;
    const double v = Montant::lireChamp(montant, devise, 2, vide).montant->valeur();
    Sanction s;
    // A sanction being edited keeps its code even if its name changes; the code parameter serves
    // only for a new one.
    s.code = existante ? existante->code : code;
    s.nom = nom.trimmed();
    s.montant = v;
    s.devise = devise;
    s.declencheur = declencheur;
    s.gravite = gravite;
    return s;
}

// Follows sanctionSaisie, with the refusal as a QString and the existing code kept on edit, but
// the amount is optional.
std::variant<CasSocial, QString> casSaisi(const std::optional<CasSocial> &existant, const QString &code,
    const QString &nom, const QString &montant, const QString &devise)
{
    if (nom.trimmed().isEmpty())
        return QStringLiteral("Indique le nom du cas social.");
    if (const QString r = lectureAideCas(montant, devise); !r.isEmpty())
        return r;
    CasSocial c;
    c.code = existant ? existant->code : code;
    c.nom = nom.trimmed();
    // Empty: decided case by case (0).
    const Montant::Champ aide = Montant::lireChamp(montant, devise, 2, QString(), true);
    // Tested here, unlike in sanctionSaisie, because an accepted empty field carries no amount.
    c.montant = aide.montant ? aide.montant->valeur() : 0;
    c.devise = devise;
    return c;
}

} // namespace reglages_org
