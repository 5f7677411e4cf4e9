/*
 * Converts a credit's repayment schedule between its stored JSON map and a list of LigneEch, and
 * offers the labels, dates and checks that go with it. echeancierJson writes the map and lignesDe
 * reads it back, for lignesCredit as well as lireEcheancier; lignesOuUnique falls back to one line
 * built from the credit itself. Amounts are whole numbers of units in memory and take their
 * decimals back when stored. One table of frequencies serves the labels, the rate periods and the
 * late periods.
 */
#include "engine/echeancier_credit.h"
#include "base/libelles.h"

#include "engine/credits.h"
#include "engine/regles.h"

#include <algorithm>

LigneEch LigneEch::avec(const Changement &c) const
{
    LigneEch l = *this;
    if (c.capital)
        l.capital = *c.capital;
    if (c.date)
        l.date = *c.date;
    if (c.interet)
        l.interet = *c.interet;
    return l;
}

namespace echeancier_credit {

namespace {
QString S(const char16_t *t)
{
    return QString::fromUtf16(t);
}

// The value as text: a text as it is, other values by their text form,
// null when absent or null.
std::optional<QString> texteDe(const Json &m, std::string_view cle)
{
    const Json *v = json::trouver(m, cle);
    if (!v || v->is_null())
        return std::nullopt;
    return json::enTexte(*v);
}
using json::champ;
} // namespace

// degressif_marque and montants are codes for choosing and showing: echeancierJson stores them as
// degressif or personnalise with a second key, and libelleModeEch puts the pair together again. A
// code added here as a variant of another needs the same handling in both.
const Libelles &modes()
{
    static const Libelles l = {
        {S(u"classique"), S(u"Une seule échéance (comme avant)")},
        {S(u"constant"), S(u"Échéances constantes")},
        {S(u"degressif"), S(u"Dégressif régulier : capital égal, intérêts en baisse")},
        {S(u"degressif_marque"), S(u"Dégressif marqué : on paie plus au début")},
        {S(u"montants"), S(u"Montants à payer fixés (ex. 300, 250, 200…)")},
        {S(u"personnalise"), S(u"Personnalisé (capital libre)")},
        {S(u"interets_seuls"), S(u"Intérêts seuls, capital à la fin")},
    };
    return l;
}

const Libelles &methodes()
{
    static const Libelles l = {
        {S(u"fixe"), S(u"Sur le capital initial (intérêt fixe)")},
        {S(u"degressif"), S(u"Sur le capital restant dû")},
        {S(u"aucun"), S(u"Sans intérêt")},
        {S(u"manuel"), S(u"Saisi échéance par échéance")},
    };
    return l;
}

namespace {
// The two day counts are not interchangeable: a month is 365 / 12, about 30.42 days, for rates but
// 30 days for lateness.
struct Frequence
{
    const char16_t *code;
    const char16_t *libelle;
    double joursTaux; // days of one period for rates
    int joursRetard; // days of one late period
};
// Any other code counts as a month.
constexpr Frequence tableFrequences[] = {
    {u"quotidienne", u"Chaque jour", 1, 1},
    {u"hebdomadaire", u"Chaque semaine", 7, 7},
    {u"bimensuelle", u"Toutes les 2 semaines", 14, 14},
    {u"mensuelle", u"Chaque mois", 365.0 / 12, 30},
    {u"trimestrielle", u"Chaque trimestre", 365.0 / 4, 91},
};
const Frequence &frequence(const QString &code)
{
    for (const Frequence &f : tableFrequences)
        if (code == QStringView(f.code))
            return f;
    // Index 3 is the row mensuelle; a row inserted before it would change the default here and in
    // the overload below.
    return tableFrequences[3];
}
// The same from the stored UTF-8 text, without converting it.
const Frequence &frequence(std::string_view code)
{
    // The four-iterator std::equal also compares the lengths, so a mere beginning of a code does
    // not match. Each byte goes through unsigned char because a negative char would otherwise
    // widen to an unrelated char16_t value.
    for (const Frequence &f : tableFrequences)
        if (std::equal(code.begin(), code.end(), f.code, f.code + std::char_traits<char16_t>::length(f.code),
                [](char a, char16_t b) { return char16_t(static_cast<unsigned char>(a)) == b; }))
            return f;
    return tableFrequences[3];
}
} // namespace

const Libelles &frequences()
{
    static const Libelles l = [] {
        Libelles r;
        for (const Frequence &f : tableFrequences)
            r.push_back({S(f.code), S(f.libelle)});
        return r;
    }();
    return l;
}

const Libelles &unitesTaux()
{
    static const Libelles l = {
        {S(u"duree"), S(u"pour toute la durée du crédit")},
        {S(u"mois"), S(u"par mois")},
        {S(u"semaine"), S(u"par semaine")},
        {S(u"jour"), S(u"par jour")},
        {S(u"an"), S(u"par an")},
    };
    return l;
}

QString libelle(const Libelles &l, const QString &code)
{
    return libelleDe(l, code);
}

qint64 _u(const Json &valeur, int decimales)
{
    return credits::_u(regles::_d(valeur), decimales);
}

Json echeancierJson(int decimales, const QString &frequence, const QList<LigneEch> &lignes, const QString &methode,
    const QString &mode, const OptionsJson &o)
{
    Json e = Json::object();
    // Two modes are split over two keys: montants becomes mode personnalise with saisie montants.
    // A reader that looks at mode alone sees the base mode.
    if (mode == u"degressif_marque") {
        e["mode"] = "degressif";
        e["profil"] = "marque";
    } else if (mode == u"montants") {
        e["mode"] = "personnalise";
        e["saisie"] = "montants";
    } else {
        e["mode"] = u8(mode);
    }
    e["methode_interet"] = u8(methode);
    e["frequence"] = u8(frequence);
    if (o.unite)
        e["taux_unite"] = u8(*o.unite);
    if (o.tauxSaisi)
        e["taux_saisi"] = *o.tauxSaisi;
    if (o.differe > 0)
        e["differe"] = o.differe;
    Json l = Json::array();
    for (const LigneEch &x : lignes) {
        Json j = Json::object();
        j["n"] = x.n;
        j["date"] = u8(_iso(x.date));
        j["capital"] = credits::_n(x.capital, decimales);
        j["interet"] = credits::_n(x.interet, decimales);
        if (x.frais > 0)
            j["frais"] = credits::_n(x.frais, decimales);
        l.push_back(std::move(j));
    }
    e["lignes"] = std::move(l);
    // Copied last, so a key of o.extra replaces one of the same name written above, lignes
    // included.
    if (o.extra.is_object())
        for (auto it = o.extra.begin(); it != o.extra.end(); ++it)
            e[it.key()] = it.value();
    return e;
}

namespace {
// The usable lines of a schedule map put in lignes (empty), false when none.
template<typename Liste> bool lignesDe(const Json &echeancier, int decimales, Liste &lignes)
{
    const Json *l = json::trouver(echeancier, "lignes");
    if (!l || !l->is_array() || l->empty())
        return false;
    lignes.reserve(qsizetype(l->size()));
    // A shared null stands for an absent amount, and its address tells whether a key has been met:
    // while the pointer is still &nul the first value found is taken, and a later one of the same
    // name is ignored.
    static const Json nul;
    for (const Json &x : *l) {
        if (!x.is_object())
            continue;
        // One pass over the line's keys rather than a search for each.
        const Json *d = nullptr, *capital = &nul, *interet = &nul, *frais = &nul;
        for (const auto &[texteCle, v] : x.get_ref<const Json::object_t &>()) {
            const std::string_view cle = texteCle;
            if (cle == "date")
                d = d ? d : &v;
            else if (cle == "capital")
                capital = capital != &nul ? capital : &v;
            else if (cle == "interet")
                interet = interet != &nul ? interet : &v;
            else if (cle == "frais")
                frais = frais != &nul ? frais : &v;
        }
        const auto jour = d ? credits::lireJour(*d) : std::nullopt;
        if (!jour)
            continue;
        LigneEch ligne;
        // The number comes from the lines kept so far and the stored n is not read: if the second
        // of three lines has no readable date, the others become 1 and 2.
        ligne.n = int(lignes.size()) + 1;
        ligne.date = *jour;
        ligne.capital = _u(*capital, decimales);
        ligne.interet = _u(*interet, decimales);
        ligne.frais = _u(*frais, decimales);
        lignes.push_back(ligne);
    }
    return !lignes.isEmpty();
}
} // namespace

std::optional<QList<LigneEch>> lignesCredit(const Json &credit, int decimales)
{
    const Json *e = json::trouver(credit, "echeancier");
    if (!e || !e->is_object())
        return std::nullopt;
    QList<LigneEch> lignes;
    if (!lignesDe(*e, decimales, lignes))
        return std::nullopt;
    return lignes;
}

bool lireEcheancier(const Json &credit, int decimales, EcheancierLu &r)
{
    // Cleared first so that the same r can serve for one credit after another. When the result is
    // false, degressif and joursRetard keep their earlier values, so they describe this credit
    // only after true.
    r.lignes.clear();
    const Json *e = json::trouver(credit, "echeancier");
    if (!e || !e->is_object())
        return false;
    if (!lignesDe(*e, decimales, r.lignes))
        return false;
    // A value that is not a text never names a method or a frequency: its
    // text form is not one of the codes.
    r.degressif = json::vue(*e, "methode_interet") == "degressif";
    // Without a frequency in the schedule, the credit's periodicite decides between 7 and 30 days,
    // the same choice that frequenceEcheancier makes.
    const Json *f = json::trouver(*e, "frequence");
    if (f && !f->is_null())
        r.joursRetard = f->is_string() ? frequence(std::string_view(f->get_ref<const std::string &>())).joursRetard
                                       : frequence(QString()).joursRetard;
    else
        r.joursRetard = frequence(json::vue(credit, "periodicite") == "hebdomadaire" ? std::string_view("hebdomadaire")
                                                                                     : std::string_view("mensuelle"))
                            .joursRetard;
    return true;
}

// A credit without usable lines is treated as one payment of the whole capital, due on its
// echeance or today when that cannot be read, with interest as a single percentage of the capital
// whatever the duration.
QList<LigneEch> lignesOuUnique(const Json &credit, int decimales)
{
    if (auto l = lignesCredit(credit, decimales))
        return *l;
    const Json *ech = json::trouver(credit, "echeance");
    const auto jour = ech ? credits::lireJour(*ech) : std::nullopt;
    LigneEch ligne;
    ligne.n = 1;
    ligne.date = jour.value_or(credits::aujourdhui());
    ligne.capital = _u(champ(credit, "capital"), decimales);
    ligne.interet = credits::pourcentage(credits::pointsBase(json::nombre(credit, "taux", 0)), ligne.capital);
    return {ligne};
}

namespace {
// An amount of a stored line as the readers take it: nothing (0), a number
// or a decimal text, at most what a typed amount may be, not below zero.
bool montantLisible(const Json *v, int decimales)
{
    if (!v || v->is_null())
        return true;
    std::optional<double> d;
    if (v->is_number())
        d = v->get<double>();
    else if (v->is_string())
        d = credits::lireDecimal(qs(v->get_ref<const std::string &>()));
    return d && *d >= 0 && credits::enUnites(*d, decimales).has_value();
}
} // namespace

// Tells apart what lignesDe treats differently: a line that is no map or has no readable date is
// skipped there, while one with a bad amount is still kept. The date test must therefore stay the
// same in both.
LectureLigneEch lectureLigne(const Json &ligne, int decimales)
{
    if (!ligne.is_object())
        return LectureLigneEch::Ignoree;
    const Json *d = json::trouver(ligne, "date");
    if (!d || !credits::lireJour(*d))
        return LectureLigneEch::Ignoree;
    for (const char *cle : {"capital", "interet", "frais"})
        if (!montantLisible(json::trouver(ligne, cle), decimales))
            return LectureLigneEch::MontantFaux;
    return LectureLigneEch::Lue;
}

int lignesIllisibles(const Json &credit, int decimales)
{
    const Json *e = json::trouver(credit, "echeancier");
    const Json *l = e && e->is_object() ? json::trouver(*e, "lignes") : nullptr;
    if (!l || !l->is_array())
        return 0;
    return int(std::count_if(l->begin(), l->end(),
        [decimales](const Json &x) { return lectureLigne(x, decimales) != LectureLigneEch::Lue; }));
}

QString modeEcheancier(const Json &credit)
{
    return texteDe(champ(credit, "echeancier"), "mode").value_or(QStringLiteral("classique"));
}

QString methodeEcheancier(const Json &credit)
{
    return texteDe(champ(credit, "echeancier"), "methode_interet").value_or(QStringLiteral("fixe"));
}

QString frequenceEcheancier(const Json &credit)
{
    if (auto f = texteDe(champ(credit, "echeancier"), "frequence"))
        return *f;
    return json::texte(credit, "periodicite") == u"hebdomadaire" ? QStringLiteral("hebdomadaire")
                                                                 : QStringLiteral("mensuelle");
}

int joursParPeriodeEch(const QString &code)
{
    return frequence(code).joursRetard;
}

double joursTauxPeriode(const QString &code)
{
    return frequence(code).joursTaux;
}

Json _carte(const Json &valeur)
{
    return json::carteOuVide(valeur);
}

QString libelleModeEch(const Json &echeancier)
{
    const Json e = _carte(echeancier);
    if (e.empty())
        return libelle(modes(), QStringLiteral("classique"));
    // The second key is tested before mode, because mode alone holds degressif or personnalise and
    // would give the label of the base mode.
    if (json::texte(e, "profil") == u"marque")
        return libelle(modes(), QStringLiteral("degressif_marque"));
    if (json::texte(e, "saisie") == u"montants")
        return libelle(modes(), QStringLiteral("montants"));
    const QString l = libelle(modes(), texteDe(e, "mode").value_or(QString()));
    return l.isEmpty() ? libelle(modes(), QStringLiteral("personnalise")) : l;
}

// i counts from 0, so 0 gives premiere itself. Each date is derived from premiere and not from the
// one before, so a monthly schedule that starts on the 31st returns to the 31st after a shorter
// month.
QDate dateEcheance(const QDate &premiere, const QString &frequence, int i)
{
    if (frequence == u"mensuelle")
        return _plusMois(premiere, i);
    if (frequence == u"trimestrielle")
        return _plusMois(premiere, 3 * i);
    if (frequence == u"quotidienne")
        return premiere.addDays(i);
    if (frequence == u"bimensuelle")
        return premiere.addDays(14 * qint64(i));
    return premiere.addDays(7 * qint64(i));
}

QDate _plusMois(const QDate &date, int k)
{
    if (!date.isValid())
        return date;
    // Month index from 0: November plus 3 gives 13, so one more year and month 2. The division
    // truncates toward zero, so k must not bring m below 0; bailleurs::ajouterMois is the one that
    // also goes backwards.
    const int m = date.month() + k - 1;
    const int annee = date.year() + m / 12;
    const int mois = m % 12 + 1;
    const int jours = QDate(annee, mois, 1).daysInMonth();
    return QDate(annee, mois, std::min(date.day(), jours));
}

// With a capital of 1000 and parts of 300 and 250, this gives 700 and 450, while capitalAvant
// gives 1000 and 700. Nothing is held at 0: parts above the capital give negative balances.
QList<qint64> capitalRestantApres(const QList<LigneEch> &lignes, qint64 capital)
{
    QList<qint64> r;
    r.reserve(lignes.size());
    for (const LigneEch &l : lignes) {
        capital -= l.capital;
        r.push_back(capital);
    }
    return r;
}

QList<qint64> capitalAvant(const QList<qint64> &parts, qint64 capital)
{
    QList<qint64> r;
    r.reserve(parts.size());
    for (qint64 p : parts) {
        r.push_back(capital);
        capital -= p;
    }
    return r;
}

// Compares capital plus interest with the line just before, without the fees: 300, 250, 260
// returns the n of the third line. Equal payments are no rise, and fewer than two lines give
// nothing.
std::optional<int> premiereHausse(const QList<LigneEch> &lignes)
{
    for (qsizetype i = 1; i < lignes.size(); ++i)
        if (lignes[i].capital + lignes[i].interet > lignes[i - 1].capital + lignes[i - 1].interet)
            return lignes[i].n;
    return std::nullopt;
}

std::optional<QString> verifierLignes(const QList<LigneEch> &lignes, qint64 capital, const QDate &octroi, int decimales)
{
    if (lignes.isEmpty())
        return S(u"L'échéancier doit contenir au moins une échéance.");
    if (lignes.size() > 360)
        return S(u"L'échéancier doit compter de 1 à 360 échéances.");
    // Starting from the grant date makes the first due date fall strictly after it; the same
    // strict test refuses two lines on one day.
    QDate precedente = octroi;
    qint64 somme = 0;
    for (const LigneEch &l : lignes) {
        if (l.capital < 0 || l.interet < 0 || l.frais < 0)
            return S(u"Échéance %1 : un montant ne peut pas être négatif.").arg(l.n);
        if (!(l.date > precedente))
            return S(u"Échéance %1 : la date doit être après le %2.").arg(l.n).arg(_fr(precedente));
        somme += l.capital;
        precedente = l.date;
    }
    // Whole units allow an exact comparison: 100000 split in three parts of 33333 gives 99999 and
    // is refused. Interest and fees do not enter the sum.
    if (somme != capital)
        return S(u"La somme du capital des échéances (%1) doit être égale au capital du crédit (%2).")
            .arg(_f(somme, decimales), _f(capital, decimales));
    return std::nullopt;
}

QString _iso(const QDate &date)
{
    return credits::jour(date);
}

QString _fr(const QDate &date)
{
    return QStringLiteral("%1/%2/%3")
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.year());
}

QString _f(qint64 unites, int decimales)
{
    return Montant(unites, QString(), decimales).nombre();
}

} // namespace echeancier_credit
