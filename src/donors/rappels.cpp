/*
 * Builds the reminders for members, their card texts and the committee's printable list. The three
 * rappelsMembres() overloads differ just in where the loan states come from: each wraps its source
 * in a pourChaque callback and hands it to rappelsDe(), which does the work. There the members are
 * first indexed by id, then the loans are walked one by one, then the unpaid fines, and a last
 * sort groups the results by kind. A loan or fine whose member is not in the list yields no
 * reminder. Nothing is kept between calls, apart from constant tables and one shared empty row.
 */
#include "donors/rappels.h"

#include "core/donnees_org.h"
#include "credits/credits.h"
#include "engine/credits.h"
#include "engine/credits_etat.h"
#include "engine/regles.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

using namespace std::literals;

namespace rappels {

namespace {

// Sort key for the kinds, in the same order as sortes(): late loans, fines, then everything else,
// which here means "bientot". A new kind needs its own rank here, or it would mix with the loans
// falling due soon and be ordered by jours like them.
int rang(const QString &type)
{
    if (type == QLatin1String("retard"))
        return 0;
    if (type == QLatin1String("amende"))
        return 1;
    return 2;
}

QString texteNum(const Json &m, std::string_view k)
{
    return json::valeurTexte(m, k);
}

// Member ids as texts, looked up by a view of a row's own text.
struct HachageMembreRappel
{
    using is_transparent = void;
    // The map hashes its std::string keys through this same view overload, and is_transparent with
    // std::equal_to<> lets find() take a string_view. A loan's member id is thus looked up without
    // building a std::string for each loan.
    size_t operator()(std::string_view t) const { return std::hash<std::string_view>()(t); }
};

} // namespace

MembreRappel::MembreRappel()
{
    // One empty object shared by all default-made instances. It keeps m non-null, which the
    // conversion operator and valeur() count on since they dereference it unchecked.
    static const auto vide = std::make_shared<const Json>(Json::object());
    m = vide;
}

MembreRappel::MembreRappel(const Json &ligne) : m(std::make_shared<const Json>(ligne)) {}

// A null pointer is replaced by the shared empty object, so the rule that m is never null holds
// for this constructor too.
MembreRappel::MembreRappel(std::shared_ptr<const Json> ligne) : m(ligne ? std::move(ligne) : MembreRappel().m) {}

const QList<QPair<QString, QString>> &sortes()
{
    // The first text of each pair must stay equal to the values that rappelsDe() writes in
    // Rappel::type, and the order must follow rang().
    static const QList<QPair<QString, QString>> t = {
        {QStringLiteral("retard"), QStringLiteral("Crédits en retard")},
        {QStringLiteral("amende"), QStringLiteral("Amendes à payer")},
        {QStringLiteral("bientot"), QStringLiteral("Échéance dans les 7 jours")},
    };
    return t;
}

QString indicatif(const QString &paysCode)
{
    static const QHash<QString, QString> t = {
        {"CD", "243"},
        {"CF", "236"},
        {"GN", "224"},
        {"RW", "250"},
        {"TD", "235"},
        {"MG", "261"},
        {"BI", "257"},
        {"SN", "221"},
        {"AO", "244"},
        {"UG", "256"},
        {"CI", "225"},
        {"ZM", "260"},
        {"KE", "254"},
        {"ML", "223"},
        {"FR", "33"},
        {"TZ", "255"},
        {"BF", "226"},
        {"BE", "32"},
        {"CG", "242"},
        {"NE", "227"},
        {"CH", "41"},
        {"CM", "237"},
        {"BJ", "229"},
        {"CA", "1"},
        {"GA", "241"},
        {"TG", "228"},
        {"US", "1"},
    };
    // Two fallbacks: an empty code is looked up as "CD", and a code absent from the table takes
    // the default argument. Keys are compared as written, in capitals.
    return t.value(paysCode.isEmpty() ? QStringLiteral("CD") : paysCode, QStringLiteral("243"));
}

namespace {

// The reminders, the loans' states given by pourChaque(f), which calls f on
// each loan in the loans' order.
template<typename PourChaque>
QList<Rappel> rappelsDe(const QDateTime &maintenant, PourChaque pourChaque,
    const std::function<int(const QString &)> &decimales, const Json &membres, Lignes mouvements, const QString &orgNom,
    const QString &instructions)
{
    // id text → the member (the last row of an id listed twice), and its
    // copy made when its first reminder needs it.
    struct Membre
    {
        // Points into the caller's membres array, which therefore has to stay unchanged until the
        // call returns.
        const Json *ligne;
        MembreRappel copie;
        bool copiee = false;
        QString nom; // nom_complet, read with the copy
    };
    std::vector<Membre> lesMembres;
    std::unordered_map<std::string, size_t, HachageMembreRappel, std::equal_to<>> parId;
    if (membres.is_array()) {
        lesMembres.reserve(membres.size());
        for (const Json &m : membres) {
            const Json &id = json::champ(m, "id");
            // The value stored is the index the next push_back will use, so it must be computed
            // before the push. For ids a, b, a the vector holds two entries, and the third row
            // just replaces the pointer at index 0. An id that is not a string is indexed by its
            // text, as membreDe() does on the loan side; the two must agree or the lookup fails.
            const auto [it, nouveau] = parId.try_emplace(
                id.is_string() ? id.get_ref<const std::string &>() : u8(json::valeurTexte(m, "id")), lesMembres.size());
            if (nouveau)
                lesMembres.push_back({&m, {}, false});
            else
                lesMembres[it->second].ligne = &m;
        }
    }
    // Copies a member's row on first demand, then returns the same entry, so later reminders share
    // one allocation. The returned reference stays valid because lesMembres no longer grows once
    // the index is built.
    const auto copieDe = [&](size_t i) -> const Membre & {
        Membre &m = lesMembres[i];
        if (!m.copiee) {
            m.copie = MembreRappel(*m.ligne);
            m.nom = json::valeurTexte(*m.ligne, "nom_complet");
            m.copiee = true;
        }
        return m;
    };
    // Declared outside the lambda to own the characters that the view t refers to when an id is
    // not a string; a temporary would be gone before find() reads it.
    std::string texteId;
    constexpr size_t aucun = size_t(-1);
    const auto membreDe = [&](const Json &pret) -> size_t {
        const Json &id = json::champ(pret, "membre_id");
        std::string_view t;
        if (id.is_string()) {
            t = id.get_ref<const std::string &>();
        } else {
            texteId = u8(json::valeurTexte(pret, "membre_id"));
            t = texteId;
        }
        const auto it = parId.find(t);
        return it == parId.end() ? aucun : it->second;
    };
    // Whole calendar days: a change of clock time never shifts a count.
    const QDate aujourdhui = maintenant.date();
    // Carries its own leading space, so the messages can insert it directly and show no double
    // space when there are no instructions.
    const QString suite = instructions.isEmpty() ? QString() : QLatin1Char(' ') + instructions;
    // An empty std::function would throw when called, hence the test; two decimals are then used.
    const auto dec = [&](const QString &code) { return decimales ? decimales(code) : 2; };
    QList<Rappel> r;
    // Loans of one currency come in runs, and many fall due on the same
    // days: the currency's text and decimals, and the last day's text, are
    // made once for each.
    credits::SuiteDevise suiteDevise;
    QString devise;
    int decimalesDevise = 2;
    QDate jourTexte;
    QString date;

    pourChaque([&](const creancier::Creance &c) {
        const Json &pret = c.credit;
        const size_t im = membreDe(pret);
        if (im == aucun)
            return;
        if (!suiteDevise.suit(pret)) {
            devise = json::valeurTexte(pret, "devise_code");
            decimalesDevise = dec(devise);
            suiteDevise.garder(pret);
        }
        const EtatCredit &etat = c.etat;
        const Soldes &s = etat.reste;
        if (json::vue(pret, "statut") == "solde"sv || s.total() == 0)
            return;
        // With a schedule, the first late instalment takes precedence over the next one to come,
        // so a loan with both is reported as late and gives a single reminder. Without any line to
        // use, the loan's own due date serves.
        const EtatLigne *ligne = nullptr;
        if (etat.echeancier) {
            ligne = etat.echeancier->premiereEnRetard();
            if (!ligne)
                ligne = etat.echeancier->prochaine();
        }
        std::optional<QDate> reference;
        if (ligne)
            reference = ligne->ligne.date;
        else
            reference = credits::lireJour(json::champ(pret, "echeance"));
        if (!reference || !reference->isValid())
            return;
        // Positive when the date is past, zero on the day itself, negative before it. Due on the
        // 10th: on the 12th n is 2, on the 3rd it is -7 and still kept, on the 2nd it is -8 and
        // dropped.
        const qint64 n = reference->daysTo(aujourdhui);
        if (n < -7)
            return;
        // What is asked for depends on the schedule. A loan without one owes its whole remainder.
        // A late one with a schedule owes late interest, penalty and the arrears, not the
        // instalments still to come. One falling due soon owes just that instalment.
        qint64 du = 0;
        if (!etat.echeancier)
            du = s.total();
        else if (n >= 1)
            du = s.interetRetard + s.penalite + etat.echeancier->arriere();
        else
            du = ligne ? ligne->du() : 0;
        const QString montant =
            credits::fmtd(credits::_n(du, etat.decimales), decimalesDevise) % QLatin1Char(' ') % devise;
        // jourTexte starts as an invalid date and reference is valid at this point, so the first
        // loan that gets here makes the text.
        if (*reference != jourTexte) {
            jourTexte = *reference;
            date = credits::dateFr(credits::jour(*reference));
        }
        // Done after all the tests above, so a member whose loans give no reminder is not copied
        // for them.
        const Membre &leMembre = copieDe(im);
        const QString &nom = leMembre.nom;
        Rappel x;
        x.membre = leMembre.copie;
        // A loan due today has n at 0 and goes to the other branch: it is announced as due today,
        // not as late.
        if (n >= 1) {
            const QString jours = QString::number(n);
            x.type = QStringLiteral("retard");
            x.jours = int(n);
            x.resume = QStringLiteral("Échéance du ") % date % QStringLiteral(" dépassée de ") % jours
                % QStringLiteral(" jour(s) · reste ") % montant;
            x.message = QStringLiteral("Bonjour ") % nom % QStringLiteral(", ") % orgNom
                % QStringLiteral(" vous rappelle que votre crédit est arrivé à échéance le ") % date
                % QStringLiteral(" (") % jours % QStringLiteral(" jour(s) de retard). Reste à payer : ") % montant
                % QStringLiteral(". Merci de passer régulariser au plus vite.") % suite % QStringLiteral(" — ")
                % orgNom;
        } else {
            x.type = QStringLiteral("bientot");
            // The sign is turned so that jours is positive or zero in both kinds: days late for
            // "retard", days left for "bientot". The sort relies on this.
            x.jours = int(-n);
            x.resume = QStringLiteral("Échéance le ") % date % (n == 0 ? QStringLiteral(" (aujourd'hui)") : QString())
                % QStringLiteral(" · reste ") % montant;
            x.message = QStringLiteral("Bonjour ") % nom % QStringLiteral(", ") % orgNom
                % QStringLiteral(" vous rappelle que votre crédit arrive à échéance le ") % date
                % QStringLiteral(". Reste à payer : ") % montant % QStringLiteral(".") % suite
                % QStringLiteral(" Merci. — ") % orgNom;
        }
        r.append(std::move(x));
    });

    // Read as an object of member id to an object of currency code to amount. Each member gets at
    // most one fine reminder, with the currencies joined by " + ", and its jours stays at 0.
    const Json amendes = regles::amendesDues(mouvements);
    if (amendes.is_object())
        for (auto it = amendes.begin(); it != amendes.end(); ++it) {
            const auto m = parId.find(std::string_view(it.key()));
            if (m == parId.end() || !it.value().is_object())
                continue;
            const Json &membre = *lesMembres[m->second].ligne;
            QStringList parts;
            for (auto d = it.value().begin(); d != it.value().end(); ++d) {
                const double v = d.value().is_number() ? d.value().get<double>() : 0;
                // Written as a negation so that a NaN is dropped too. The small threshold discards
                // what rounding leaves of a paid fine; a value that is not a number counts as 0
                // and goes the same way.
                if (!(v > 0.0001))
                    continue;
                const QString code = QString::fromStdString(d.key());
                parts << credits::fmtd(v, dec(code)) + QLatin1Char(' ') + code;
            }
            if (parts.isEmpty())
                continue;
            const QString montants = parts.join(QStringLiteral(" + "));
            Rappel x;
            x.membre = copieDe(m->second).copie;
            x.type = QStringLiteral("amende");
            x.resume = QStringLiteral("Amende(s) à payer : ") + montants;
            x.message = QStringLiteral("Bonjour ") + json::valeurTexte(membre, "nom_complet") + QStringLiteral(", ")
                + orgNom + QStringLiteral(" vous rappelle une amende à régler : ") + montants
                + QStringLiteral(". Merci de la régler à la prochaine réunion. — ") + orgNom;
            r.append(std::move(x));
        }

    // Longest delay first among late loans, nearest date first among those falling due. Late 3,
    // due in 5, a fine, late 12 and due today come out as late 12, late 3, the fine, due today,
    // due in 5. Ties, and fines among themselves, keep the order they were added in, which is why
    // the sort must be stable.
    std::stable_sort(r.begin(), r.end(), [](const Rappel &a, const Rappel &b) {
        const int ra = rang(a.type), rb = rang(b.type);
        if (ra != rb)
            return ra < rb;
        if (ra == 0)
            return a.jours > b.jours;
        if (ra == 2)
            return a.jours < b.jours;
        return false;
    });
    return r;
}

} // namespace

// decimales is used twice, by parcourir() for the states and by rappelsDe() for the texts; passing
// one function to both keeps the amounts consistent.
QList<Rappel> rappelsMembres(const QDateTime &maintenant, const Json &prets,
    const std::function<int(const QString &)> &decimales, const Json &membres, Lignes mouvements, const QString &orgNom,
    const QString &instructions)
{
    // The reminders keep no loan row: the states share the rows of prets for
    // the time of the call, without a copy. Each loan's reminder is made as
    // soon as its state is computed, and the state dropped: no portfolio kept.
    const auto pourChaque = [&](const auto &f) {
        creancier::parcourir(prets, mouvements, decimales, maintenant, creancier::rangeesTenues(prets),
            [&f](creancier::Creance &&c, const credits::ParCredit &) { f(c); });
    };
    return rappelsDe(maintenant, pourChaque, decimales, membres, mouvements, orgNom, instructions);
}

QList<Rappel> rappelsMembres(const QDateTime &maintenant, const DonneesOrg &d,
    const std::function<int(const QString &)> &decimales, const QString &orgNom, const QString &instructions)
{
    // The bundle's loans read once; each loan's reminder made as soon as its
    // state is computed, and the state dropped.
    const auto pourChaque = [&](const auto &f) {
        creancier::parcourir(
            d, decimales, maintenant, [&f](creancier::Creance &&c, const credits::ParCredit &) { f(c); });
    };
    return rappelsDe(maintenant, pourChaque, decimales, d.membres(), d.mouvements(), orgNom, instructions);
}

// The states are already made and are read in place. The day counts come from maintenant while the
// amounts come from the states, so both must refer to the same moment.
QList<Rappel> rappelsMembres(const QDateTime &maintenant, const creancier::Portefeuille &prets,
    const std::function<int(const QString &)> &decimales, const Json &membres, Lignes mouvements, const QString &orgNom,
    const QString &instructions)
{
    const auto pourChaque = [&](const auto &f) {
        for (const creancier::Creance &c : prets.prets)
            f(c);
    };
    return rappelsDe(maintenant, pourChaque, decimales, membres, mouvements, orgNom, instructions);
}

QString titre(const Rappel &r)
{
    return texteNum(r.membre, "numero") + QStringLiteral(". ") + texteNum(r.membre, "nom_complet");
}

QString sousTitre(const Rappel &r)
{
    // Trimmed before the test, so a number made of spaces counts as missing and shows the line
    // asking for one.
    const QString tel = json::valeurTexte(r.membre, "telephone").trimmed();
    return r.resume + QLatin1Char('\n')
        + (tel.isEmpty() ? QStringLiteral("Pas de numéro : ajoute-le sur sa fiche.") : tel);
}

DocNuvra liste(const QList<Rappel> &rappels, const QString &orgNom, const QDate &aujourdhui)
{
    BlocDoc table;
    table.entetes = {
        QStringLiteral("N°"), QStringLiteral("Membre"), QStringLiteral("Motif"), QStringLiteral("Téléphone")};
    // Rows follow the order received, so the list shows the late loans first when given the result
    // of rappelsMembres(). Late ones have their reason passed through recu::rouge().
    for (const Rappel &r : rappels)
        table.rangees.append({texteNum(r.membre, "numero"), json::valeurTexte(r.membre, "nom_complet"),
            r.type == QLatin1String("retard") ? recu::rouge(r.resume) : r.resume,
            json::valeurTexte(r.membre, "telephone")});
    BlocDoc note;
    note.notes = {QStringLiteral("Liste réservée au comité : ne pas la partager dans le groupe WhatsApp des membres.")};
    return DocNuvra{
        .titre = QStringLiteral("Rappels aux membres"),
        .sousTitre = QStringLiteral("Liste du ") + credits::dateFr(credits::jour(aujourdhui)),
        .orgNom = orgNom,
        .fichier =
            recu::nomFichier(QStringLiteral("RAPPELS - ") + orgNom + QStringLiteral(" - ") + recu::datePourFichier()),
        .blocs = {table, note},
        .avecExcel = true,
    };
}

} // namespace rappels
