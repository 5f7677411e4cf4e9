// The download of one organisation's snapshot ("org_" + id, format 13),
// shared by everyone who asks for it at the same time, and the member photos
// kept apart under "photo_" + member id.
#include "base/horloge.h"
#include "base/horloge.h"
#include "base/erreurs.h"
#include "base/lignes.h"
#include "core/horsligne.h"
#include "core/horsligne_interne.h"
#include "core/fraicheur.h"
#include "core/operations.h"
#include "core/horsligne_etat.h"
#include "platform/db.h"

#include <QPromise>
#include <QThreadPool>
#include <qcoro/qcorofuture.h>

#include <algorithm>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace interne = horsligne::interne;

namespace {

using horsligne::etat::etat;

constexpr int kFormat = 13;
constexpr qint64 kPage = 1000;
constexpr qint64 kTotalPlausible = 4000000;
constexpr int kIdsParGroupe = 80;
constexpr int kGroupesParAppel = 4;

interne::Page pagine(Requete r)
{
    return [r](qint64 de, qint64 a) {
        Requete p = r;
        p.range(de, a);
        return p.executer();
    };
}

Requete deLOrg(const QString &table, const QString &colonnes, const QString &id)
{
    return appli::db().table(table).select(colonnes).eq(QStringLiteral("organisation_id"), u8(id));
}

// A value in a logic tree of the REST layer: quoted, so that the ":" and
// "+" of a moment, or a "," or ")" of an id, stay in the value.
QString dansArbre(const Json &v)
{
    QString t = v.is_string() ? json::commeTexte(v) : json::enTexte(v);
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// The rows after (cree, id) in the order (cree_le, id), as the filter "or"
// of the REST layer: cree_le > cree, or cree_le = cree and id > id.
QString apresCle(const Json &cree, const Json &id)
{
    const QString c = dansArbre(cree), i = dansArbre(id);
    return QStringLiteral("(cree_le.gt.%1,and(cree_le.eq.%1,id.gt.%2))").arg(c, i);
}

// The text of a row's id as a view: the text itself, or the JSON text of any
// other value, kept in autres; empty when the row has none.
std::string_view idEnVue(Valeur ligne, std::deque<std::string> &autres)
{
    const Valeur id = json::trouver(ligne, "id");
    if (!id)
        return {};
    if (id.is_string())
        return id.vue();
    return autres.emplace_back(id.enJson().dump());
}

// One page of movements: the rows after apres (all from the start when
// unset), or, by offset, the rows from lus. total, when given, receives the
// number of rows in all (-1 when unknown).
QCoro::Task<Json> pageMouvements(
    Requete r, bool parDecalage, size_t lus, std::optional<std::pair<Json, Json>> apres, qint64 *total)
{
    if (parDecalage) {
        r.range(qint64(lus), qint64(lus) + kPage - 1);
        co_return co_await r.executer();
    }
    Requete::Donnees d = r.donnees();
    if (apres)
        d.filtres.append({QStringLiteral("or"), apresCle(apres->first, apres->second)});
    d.limite = kPage;
    co_return co_await appli::db().executer(std::move(d), false, total);
}

// Every movement of a read ordered by (cree_le, id), as a block of rows,
// asked 1,000 at a time after the last row seen: each page then costs the
// database the same, where an offset has it walk every row before the page
// again (a download growing with the square of the organisation's size). A
// row met again at a page's start (one written meanwhile with an older
// moment moves the rows after it) is kept once, by its id. A backend that
// refuses the ordered filter, or a row without the moment or id to go on
// from, is read on by offset from the rows already read.
//
// The next page is asked for as soon as a page's last row is known, before
// its rows are copied into the block: the server prepares one while this
// side keeps the other. One request per page still, none lost.
QCoro::Task<Json> parCle(Requete r)
{
    compact::Ecrivain bloc;
    // The ids of the page before, sorted, as views into that page (kept
    // until the next one is read), and those of this page.
    Json lotPrecedent;
    std::vector<std::string_view> precedente, courante;
    // The texts of ids that are not texts, of each page.
    std::deque<std::string> autresPrecedents, autres;
    std::optional<std::pair<Json, Json>> apres; // (cree_le, id) of the last row
    bool parDecalage = false;
    // The first page says how many rows come in all: the block's room is
    // then taken once, where grown page after page it would be copied, and
    // given fresh memory, a dozen times.
    qint64 total = -1;
    QCoro::Task<Json> tache = pageMouvements(r, false, 0, std::nullopt, &total);
    bool tacheParCle = true, premiere = true;
    for (size_t lus = 0;;) {
        Json lot;
        try {
            lot = co_await std::move(tache);
        } catch (const ErreurBackend &e) {
            // A request the backend cannot read (400): its form, not the
            // network nor the rights.
            if (!tacheParCle || !apres || e.statut() != 400)
                throw;
            parDecalage = true;
            tache = pageMouvements(r, true, lus, std::nullopt, nullptr);
            tacheParCle = false;
            continue;
        }
        // A number beyond any organisation's size is the backend's mistake:
        // not a reason to take gigabytes.
        const bool grand = std::exchange(premiere, false) && total > kPage && total <= kTotalPlausible;
        if (grand)
            bloc.prevoir(size_t(total));
        const Lignes lignes(lot);
        const size_t n = lignes.size();
        lus += n;
        const bool fin = n < size_t(kPage);
        if (!fin) {
            if (!parDecalage) {
                const Valeur derniere = lignes[n - 1];
                const Valeur cree = json::trouver(derniere, "cree_le"), id = json::trouver(derniere, "id");
                if (!cree || cree.is_null() || !id || id.is_null())
                    parDecalage = true;
                else
                    apres.emplace(cree.enJson(), id.enJson());
            }
            tache = pageMouvements(r, parDecalage, lus, apres, nullptr);
            tacheParCle = !parDecalage;
        }
        courante.clear();
        courante.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            const Valeur l = lignes[i];
            const std::string_view id = idEnVue(l, autres);
            if (!id.empty() && std::binary_search(precedente.begin(), precedente.end(), id))
                continue;
            courante.push_back(id);
            if (l.compacte())
                bloc.ajouterCompacte(l.compacte());
            else
                bloc.ajouter(*l.json());
        }
        // The whole block's room, from the first page's rows: a quarter
        // more than their average, and the offsets. (Rows longer than that
        // only make it grow as it would have.)
        if (grand && bloc.lignes() > 0) {
            const size_t prevus = bloc.octets() / bloc.lignes() * size_t(total) * 13 / 10 + 4 * size_t(total) + 4;
            // A block holds at most 4 GiB (its offsets are 32 bits): a page
            // of huge rows is no reason to ask for more.
            if (prevus <= 0xffffffffu)
                bloc.continuerDans(interne::tamponBloc(prevus));
        }
        if (fin)
            break;
        std::sort(courante.begin(), courante.end());
        std::swap(precedente, courante);
        std::swap(autresPrecedents, autres);
        autres.clear();
        lotPrecedent = std::move(lot);
    }
    co_return bloc.fin();
}

struct Lectures
{
    Json m, mv, cr, cfg, mods, fonds, caisses, cpt, reun, profils, equipe, rec, roles, ecr, clot;
};

QCoro::Task<Lectures> lireTout(QString id, QString depuis)
{
    auto &db = appli::db();
    Requete mouvements = deLOrg(QStringLiteral("mouvements"),
        QStringLiteral("id, membre_id, credit_id, reunion_id, fonds_id, caisse_id, transfert_id, type, "
                       "devise_code, montant, date_mouvement, details, cree_par, cree_le"),
        id);
    if (!depuis.isEmpty())
        mouvements.gte(QStringLiteral("cree_le"), u8(depuis));
    mouvements.order(QStringLiteral("cree_le")).order(QStringLiteral("id"));

    // The fifteen reads start at once (tasks run until their first wait) and
    // are then collected in order.
    auto m = interne::toutes(pagine(deLOrg(QStringLiteral("membres"),
        QStringLiteral("id, numero, nom_complet, sexe, date_naissance, telephone, email, domicile, piece_identite, "
                       "profession, personne_contact, actif"),
        id)
                                        .order(QStringLiteral("numero"))));
    // Movements, by far the most rows, are kept as a block of rows from the
    // start: about the size of their text, where values take five times it.
    auto mv = parCle(mouvements.enBloc());
    auto cr = interne::toutes(
        pagine(deLOrg(QStringLiteral("credits"), QStringLiteral("*"), id).order(QStringLiteral("date_octroi"))));
    auto cfg = db.table(QStringLiteral("organisations"))
                   .select(QStringLiteral("config"))
                   .eq(QStringLiteral("id"), u8(id))
                   .limit(1)
                   .executer();
    auto mods = deLOrg(QStringLiteral("organisation_modules"), QStringLiteral("module_code"), id)
                    .eq(QStringLiteral("actif"), true)
                    .executer();
    auto fonds = deLOrg(QStringLiteral("fonds"), QStringLiteral("id, nom, nature, actif"), id)
                     .order(QStringLiteral("nom"))
                     .executer();
    auto caisses =
        deLOrg(QStringLiteral("caisses"), QStringLiteral("*"), id).order(QStringLiteral("cree_le")).executer();
    auto cpt = interne::toutes(pagine(deLOrg(QStringLiteral("comptages_caisse"),
        QStringLiteral(
            "id, caisse_id, devise_code, date_comptage, solde_theorique, solde_compte, ecart, commentaire, cree_le"),
        id)
                                          .order(QStringLiteral("cree_le"))));
    auto reun = interne::toutes(pagine(
        deLOrg(QStringLiteral("reunions"), QStringLiteral("id, numero, date_reunion, heure, verrouillee, bilan"), id)
            .order(QStringLiteral("numero"))));
    auto profils =
        interne::sur(db.table(QStringLiteral("profils")).select(QStringLiteral("id, nom_complet")).executer());
    auto equipe = interne::equipeOrg(id);
    auto rec = interne::toutes(pagine(deLOrg(QStringLiteral("recus_archive"),
        QStringLiteral("id, membre_id, reunion_id, type, reference, titre, contenu, envoye_le, canal, cree_le"), id)
                                          .order(QStringLiteral("cree_le"))));
    auto roles = interne::sur(
        deLOrg(QStringLiteral("roles_org"), QStringLiteral("id, nom, description, permissions, limites, cree_le"), id)
            .order(QStringLiteral("nom"))
            .executer());
    auto ecr =
        interne::sur(interne::toutes(pagine(deLOrg(QStringLiteral("ecritures_manuelles"), QStringLiteral("*"), id)
                                                .order(QStringLiteral("date_ecriture")))));
    auto clot = interne::sur(
        deLOrg(QStringLiteral("clotures_periode"), QStringLiteral("*"), id).order(QStringLiteral("le")).executer());

    Lectures l;
    l.m = co_await std::move(m);
    l.mv = co_await std::move(mv);
    l.cr = co_await std::move(cr);
    l.cfg = co_await std::move(cfg);
    l.mods = co_await std::move(mods);
    l.fonds = co_await std::move(fonds);
    l.caisses = co_await std::move(caisses);
    l.cpt = co_await std::move(cpt);
    l.reun = co_await std::move(reun);
    l.profils = co_await std::move(profils);
    l.equipe = co_await std::move(equipe);
    l.rec = co_await std::move(rec);
    l.roles = co_await std::move(roles);
    l.ecr = co_await std::move(ecr);
    l.clot = co_await std::move(clot);
    co_return l;
}

// One call: a paged read of the attendance of each group of meeting ids,
// all at the same time; rows appended group after group.
QCoro::Task<Json> lirePresences(std::vector<Json> groupes)
{
    std::vector<QCoro::Task<Json>> taches;
    taches.reserve(groupes.size());
    for (const Json &g : groupes)
        taches.push_back(interne::toutes(pagine(appli::db()
                                                    .table(QStringLiteral("presences"))
                                                    .select(QStringLiteral("reunion_id, membre_id, statut"))
                                                    .in(QStringLiteral("reunion_id"), g))));
    Json lignes = Json::array();
    for (auto &t : taches) {
        Json lot = co_await std::move(t);
        for (Json &l : lot)
            lignes.push_back(std::move(l));
    }
    co_return lignes;
}

// A creation moment of the backend (ISO 8601 with a zone) as a moment.
QDateTime moment(Valeur v);

// The milliseconds since the epoch of the backend's usual creation moment,
// read from its UTF-8 bytes: "AAAA-MM-JJTHH:MM:SS", an optional ".mmm",
// then "Z" or "+HH:MM"/"-HH:MM". Null for any other text, which is then read
// as a moment (the same instant either way).
std::optional<qint64> msDepuisEpoque(std::string_view t)
{
    const auto nombre = [&t](size_t de, size_t n) -> int {
        int v = 0;
        for (size_t i = de; i < de + n; ++i) {
            if (i >= t.size() || t[i] < '0' || t[i] > '9')
                return -1;
            v = v * 10 + (t[i] - '0');
        }
        return v;
    };
    if (t.size() < 20 || t[4] != '-' || t[7] != '-' || (t[10] != 'T' && t[10] != ' ') || t[13] != ':' || t[16] != ':')
        return std::nullopt;
    const int a = nombre(0, 4), mo = nombre(5, 2), j = nombre(8, 2), h = nombre(11, 2), mi = nombre(14, 2),
              se = nombre(17, 2);
    if (a < 1 || !QDate::isValid(a, mo, j) || h < 0 || h > 23 || mi < 0 || mi > 59 || se < 0 || se > 59)
        return std::nullopt;
    size_t i = 19;
    int ms = 0;
    if (t[i] == '.') {
        ms = nombre(i + 1, 3);
        if (ms < 0)
            return std::nullopt;
        i += 4;
    }
    int decalage = 0; // minutes east of UTC
    const std::string_view zone = t.substr(i);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':')
            return std::nullopt;
        const int zh = nombre(i + 1, 2), zm = nombre(i + 4, 2);
        if (zh < 0 || zh > 14 || zm < 0 || zm > 59)
            return std::nullopt;
        decalage = (zh * 60 + zm) * (zone[0] == '-' ? -1 : 1);
    }
    const qint64 jours = QDate(a, mo, j).toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return ((jours * 24 + h) * 60 + mi - decalage) * 60000 + qint64(se) * 1000 + ms;
}

// The newest creation moment of the rows (null when none is readable). Read
// from the bytes: a moment object per cached movement would cost more than
// the refresh's own reads.
QDateTime plusRecent(Lignes lignes)
{
    Valeur plusRecente;
    std::optional<qint64> ms;
    QDateTime d;
    for (const Valeur mv : lignes) {
        const Valeur c = json::trouver(mv, "cree_le");
        if (!c)
            continue;
        std::optional<qint64> x = c.is_string() ? msDepuisEpoque(c.vue()) : std::nullopt;
        if (!x) {
            const QDateTime m = moment(c);
            if (!m.isValid())
                continue;
            x = m.toMSecsSinceEpoch();
        }
        if (!ms || *x > *ms) {
            ms = x;
            plusRecente = c;
        }
    }
    return plusRecente ? moment(plusRecente) : QDateTime();
}

QDateTime moment(Valeur v)
{
    if (!v.is_string())
        return {};
    return Horloge::lireMoment(json::commeTexte(v)).value_or(QDateTime());
}

// Movements created at or after the newest cached one less ten minutes (rows
// written by other devices a little before may arrive late). The newest is
// found by comparing moments: texts with "+00:00" and "Z" do not sort together.
QString depuisMouvements(const QDateTime &plusRecent)
{
    if (!plusRecent.isValid())
        return {};
    return plusRecent.toUTC().addSecs(-600).toString(Qt::ISODateWithMs);
}

const Json &mouvementsInstantane(const Json &instantane);

// What a refresh must know of the cached movements before it asks for newer
// ones: whether each is a map (a copy holding anything else is refused, as
// reading it would be) and the newest creation moment.
struct ResumeMouvements
{
    bool cartes = true;
    QDateTime plusRecent;
    std::exception_ptr erreur;
};

ResumeMouvements resumer(Lignes lignes)
{
    ResumeMouvements r;
    for (const Valeur e : lignes)
        if (!e.is_object()) {
            r.cartes = false;
            return r;
        }
    r.plusRecent = plusRecent(lignes);
    return r;
}

// The summary of the movements added after those summed up in avant.
ResumeMouvements avecLignes(ResumeMouvements avant, Lignes lignes, const std::vector<size_t> &quelles)
{
    Json ajoutees = Json::array();
    for (size_t i : quelles) {
        if (!lignes[i].is_object())
            avant.cartes = false;
        else
            ajoutees.push_back(lignes[i].enJson());
    }
    const QDateTime d = plusRecent(Lignes(ajoutees));
    if (d.isValid() && (!avant.plusRecent.isValid() || d > avant.plusRecent))
        avant.plusRecent = d;
    return avant;
}

// The summary of each organisation's snapshot last summed up. A snapshot is
// not changed while anyone holds it (a new one replaces it), so the summary
// is good for as long as that same snapshot, with as many movements, is the
// one read: a page opened every half minute then starts its refresh without
// walking 200,000 rows again.
struct ResumeRetenu
{
    std::weak_ptr<const Json> instantane;
    size_t lignes = 0;
    ResumeMouvements resume;
};

QHash<QString, ResumeRetenu> &resumes()
{
    static QHash<QString, ResumeRetenu> r;
    return r;
}

void retenir(const QString &cle, const JsonPtr &instantane, const ResumeMouvements &resume)
{
    const size_t n = Lignes(mouvementsInstantane(*instantane)).size();
    resumes().insert(cle, {instantane, n, resume});
}

// Walks the movements on a thread of the pool: the refresh is started by a
// page's load, on the window's thread. The task holds the snapshot until it
// is done, and lets it go before it answers.
QCoro::Task<ResumeMouvements> resumerEnFond(JsonPtr instantane)
{
    auto promesse = std::make_shared<QPromise<ResumeMouvements>>();
    QFuture<ResumeMouvements> issue = promesse->future();
    promesse->start();
    QThreadPool::globalInstance()->start([promesse, instantane]() mutable {
        ResumeMouvements r;
        try {
            r = resumer(Lignes(mouvementsInstantane(*instantane)));
        } catch (...) {
            r.erreur = std::current_exception();
        }
        instantane.reset();
        promesse->addResult(std::move(r));
        promesse->finish();
    });
    co_return co_await std::move(issue);
}

// The summary of the snapshot stored under cle: the one kept when it is still
// that snapshot (no wait), else walked in the background and kept.
QCoro::Task<ResumeMouvements> resumeDe(QString cle, JsonPtr instantane)
{
    const auto it = resumes().constFind(cle);
    if (it != resumes().constEnd() && it->instantane.lock() == instantane
        && it->lignes == Lignes(mouvementsInstantane(*instantane)).size())
        co_return it->resume;
    auto tache = resumerEnFond(instantane);
    ResumeMouvements r = co_await std::move(tache);
    if (!r.erreur)
        retenir(cle, instantane, r);
    co_return r;
}

QString cleId(const Json &ligne)
{
    const Json *id = json::trouver(ligne, "id");
    return id ? json::enTexte(*id) : QString();
}

// The text of a row's id as cleId gives it, in UTF-8: the text itself, the
// JSON text of any other value; empty when the row has none.
std::string_view cleUtf8(Valeur ligne, std::string &tampon)
{
    const Valeur id = json::trouver(ligne, "id");
    if (!id)
        return {};
    if (id.is_string())
        return id.vue();
    tampon = id.enJson().dump();
    return tampon;
}

// The rows of nouveaux whose id no cached row has, in their order. Only the
// few new ids are kept in a set; the cached rows are looked up in it, never
// copied nor converted.
std::vector<size_t> inconnus(Lignes caches, Lignes nouveaux)
{
    std::vector<std::string> textes(nouveaux.size());
    std::unordered_map<std::string_view, std::vector<size_t>> parCle;
    for (size_t i = 0; i < nouveaux.size(); ++i)
        parCle[cleUtf8(nouveaux[i], textes[i])].push_back(i);
    std::vector<bool> connu(nouveaux.size(), false);
    std::string tampon;
    // From the newest: the rows read again (those of the last minutes) are
    // at the end of the cache, and the walk stops once all are found.
    for (size_t k = caches.size(); k-- > 0;) {
        if (parCle.empty())
            break;
        const auto it = parCle.find(cleUtf8(caches[k], tampon));
        if (it == parCle.end())
            continue;
        for (size_t i : it->second)
            connu[i] = true;
        parCle.erase(it);
    }
    std::vector<size_t> r;
    for (size_t i = 0; i < nouveaux.size(); ++i)
        if (!connu[i])
            r.push_back(i);
    return r;
}

// Whether instantane (its movements in place) differs from avant, the
// snapshot stored under cle: the number of movements and the fingerprint of
// the rest first, then the movements row by row as text (an equal value may
// be written otherwise: 5000 and 5000.0). Neither snapshot is encoded whole.
bool differe(const QString &cle, const Json &instantane, const Json &avant)
{
    const Lignes mv = lignesDe(instantane, "mv");
    const Lignes stockes = lignesDe(avant, "mv");
    if (mv.size() != stockes.size() || !interne::stockeTel(cle, instantane, mv.size()))
        return true;
    const auto texte = [](Valeur l) { return l.json() ? json::encoder(*l.json()) : json::encoder(l.enJson()); };
    for (size_t i = 0; i < mv.size(); ++i)
        if (texte(mv[i]) != texte(stockes[i]))
            return true;
    return false;
}

// A snapshot's movements (a list, or the block of rows it was read as);
// an empty list when it has none.
const Json &mouvementsInstantane(const Json &instantane)
{
    static const Json aucun = Json::array();
    const Json *mv = json::trouver(instantane, "mv");
    return mv && (mv->is_array() || compact::estBloc(*mv)) ? *mv : aucun;
}

// The cached movements (a list or a block of rows) followed by the new
// ones, those of lus (a list or a block) that nouveaux gives.
Json avecNouveaux(Json caches, const Json &lus, const std::vector<size_t> &nouveaux)
{
    const Lignes l(lus);
    if (compact::estBloc(caches)) {
        compact::Ecrivain bloc(std::move(caches));
        for (size_t i : nouveaux) {
            if (l[i].compacte())
                bloc.ajouterCompacte(l[i].compacte());
            else
                bloc.ajouter(*l[i].json());
        }
        return bloc.fin();
    }
    auto &mv = caches.get_ref<Json::array_t &>();
    mv.reserve(mv.size() + nouveaux.size());
    for (size_t i : nouveaux)
        mv.push_back(l[i].enJson());
    return caches;
}

QCoro::Task<> suivre(QString cle, QString id, std::shared_ptr<horsligne::etat::Telechargement> t)
{
    try {
        HL_ATTENDRE(interne::telechargerOrg(id));
    } catch (...) {
        t->erreur = std::current_exception();
    }
    auto &en = etat().telechargements;
    if (en.value(cle) == t)
        en.remove(cle);
    t->termine = true;
    t->signal.declencher();
}

QCoro::Task<> attendre(std::shared_ptr<horsligne::etat::Telechargement> t)
{
    if (!t->termine)
        co_await qCoro(&t->signal, &asynchrone::Signal::fini);
    if (t->erreur)
        std::rethrow_exception(t->erreur);
}

QCoro::Task<Json> lirePhoto(QString membre)
{
    return appli::db()
        .table(QStringLiteral("membres"))
        .select(QStringLiteral("photo"))
        .eq(QStringLiteral("id"), u8(membre))
        .executer();
}

QCoro::Task<> telechargerPhoto(QString membre)
{
    std::function<QCoro::Task<Json>()> lecture = [membre]() { return lirePhoto(membre); };
    auto tache = Local::net<Json>(std::move(lecture));
    const Json lignes = co_await std::move(tache);
    const QString cle = QStringLiteral("photo_") + membre;
    interne::marquerFrais(cle);
    QString photo;
    if (lignes.is_array() && !lignes.empty())
        photo = json::texte(lignes[0], "photo");
    Local::ecrire(cle, u8(photo));
}

} // namespace

QCoro::Task<Json> horsligne::interne::toutes(Page page, bool enBloc)
{
    Json tout = Json::array();
    compact::Ecrivain bloc;
    // Past two full pages the list is a long one: each page is then asked
    // for before the one before it is awaited, so that the server prepares
    // one while this side decodes the other (at the end, one read too many
    // answers an empty page).
    std::optional<QCoro::Task<Json>> avance;
    for (qint64 de = 0;; de += kPage) {
        QCoro::Task<Json> tache = avance ? std::move(*avance) : page(de, de + kPage - 1);
        avance.reset();
        if (de >= 2 * kPage)
            avance.emplace(page(de + kPage, de + 2 * kPage - 1));
        Json lot = co_await std::move(tache);
        const Lignes lignes(lot);
        const size_t n = lignes.size();
        for (size_t i = 0; i < n; ++i) {
            const Valeur l = lignes[i];
            if (!enBloc)
                tout.push_back(l.json() ? std::move(lot[i]) : l.enJson());
            else if (l.compacte())
                bloc.ajouterCompacte(l.compacte());
            else
                bloc.ajouter(*l.json());
        }
        if (n < size_t(kPage))
            break;
    }
    if (avance) {
        // Awaited, not left running: its answer is not needed, and its
        // failure changes nothing.
        try {
            QCoro::Task<Json> fin = std::move(*avance);
            co_await std::move(fin);
        } catch (...) {}
    }
    co_return enBloc ? bloc.fin() : std::move(tout);
}

QCoro::Task<Json> horsligne::interne::sur(QCoro::Task<Json> lecture)
{
    try {
        co_return co_await std::move(lecture);
    } catch (...) {
        co_return Json::array();
    }
}

QCoro::Task<Json> horsligne::interne::equipeOrg(QString id)
{
    const QString base = QStringLiteral("id, email, user_id, role, statut, cree_le, accepte_le");
    const QString suite = QStringLiteral(", nom, code_indice, code_expire_le, appareil, expire_le, derniere_activite");
    try {
        auto t = horsligne::etat::lireEquipeOrg(id, base + suite + QStringLiteral(", role_perso_id"));
        co_return co_await std::move(t);
    } catch (...) {}
    try {
        auto t = horsligne::etat::lireEquipeOrg(id, base + suite);
        co_return co_await std::move(t);
    } catch (...) {}
    auto t = interne::sur(horsligne::etat::lireEquipeOrg(id, base));
    co_return co_await std::move(t);
}

QCoro::Task<> horsligne::interne::telechargerOrg(QString id)
{
    HL_ATTENDRE(interne::verifierCompte());
    const QDateTime debut = Horloge::maintenant();
    const QString cle = QStringLiteral("org_") + id;
    JsonPtr precedent = horsligne::etat::lireOuRien(cle);

    // Movements never change: a snapshot of this format keeps its own and
    // only newer ones are asked for. They are read where the cache holds
    // them, and copied only when the snapshot is written again.
    static const Json aucun = Json::array();
    const bool incrementiel = precedent->is_object() && json::entier(*precedent, "format") == kFormat;
    const Json &caches = incrementiel ? mouvementsInstantane(*precedent) : aucun;
    ResumeMouvements resume;
    if (incrementiel) {
        auto lecture = resumeDe(cle, precedent);
        resume = co_await std::move(lecture);
        if (resume.erreur)
            std::rethrow_exception(resume.erreur);
        if (!resume.cartes)
            throw ErreurDecodage(QStringLiteral("élément de liste qui n'est pas un objet"));
    }
    const QString depuis = incrementiel ? depuisMouvements(resume.plusRecent) : QString();

    std::function<QCoro::Task<Lectures>()> tout = [id, depuis]() { return lireTout(id, depuis); };
    auto lectures = Local::net<Lectures>(std::move(tout), 30);
    Lectures l = co_await std::move(lectures);

    // Attendance by meeting ids: 80 ids per read, 4 reads per call.
    std::vector<Json> groupes;
    for (const Json &r : l.reun) {
        if (groupes.empty() || groupes.back().size() >= size_t(kIdsParGroupe))
            groupes.push_back(Json::array());
        const Json *rid = json::trouver(r, "id");
        groupes.back().push_back(rid ? *rid : Json());
    }
    Json pres = Json::array();
    for (size_t i = 0; i < groupes.size(); i += kGroupesParAppel) {
        std::vector<Json> lot(groupes.begin() + qsizetype(i),
            groupes.begin() + qsizetype(std::min(groupes.size(), i + kGroupesParAppel)));
        std::function<QCoro::Task<Json>()> appel = [lot]() { return lirePresences(lot); };
        auto tache = Local::net<Json>(std::move(appel), 30);
        Json lu = co_await std::move(tache);
        for (Json &p : lu)
            pres.push_back(std::move(p));
    }

    // With the cached movements kept, only those of unknown id are added.
    const bool ajout = !depuis.isEmpty();
    const std::vector<size_t> nouveaux = ajout ? inconnus(caches, l.mv) : std::vector<size_t>();

    Json cfg = Json::object();
    if (l.cfg.is_array() && !l.cfg.empty()) {
        const Json *c = json::trouver(l.cfg[0], "config");
        if (c && c->is_object())
            cfg = *c;
    }
    Json mods = Json::array();
    for (const Json &r : l.mods) {
        const Json *c = json::trouver(r, "module_code");
        mods.push_back(u8(c ? json::commeTexte(*c) : QString()));
    }
    Json noms = Json::object();
    for (const Json &p : l.profils)
        noms[u8(cleId(p))] = u8(json::texte(p, "nom_complet"));

    Json instantane = horsligne::etat::carteReservee(20);
    instantane["m"] = std::move(l.m);
    instantane["mv"] = Json::array(); // set below, once it is known whether anything changed
    instantane["cr"] = std::move(l.cr);
    instantane["cfg"] = std::move(cfg);
    instantane["mods"] = std::move(mods);
    instantane["fonds"] = std::move(l.fonds);
    instantane["caisses"] = std::move(l.caisses);
    instantane["cpt"] = std::move(l.cpt);
    instantane["reun"] = std::move(l.reun);
    instantane["pres"] = std::move(pres);
    instantane["noms"] = std::move(noms);
    instantane["equipe"] = std::move(l.equipe);
    instantane["rec"] = std::move(l.rec);
    instantane["roles"] = std::move(l.roles);
    instantane["ecr"] = std::move(l.ecr);
    instantane["clot"] = std::move(l.clot);
    instantane["format"] = kFormat;

    // A team refresh that started during this download has newer rows.
    const auto equipeLe = horsligne::etat::etat().equipeLe.constFind(id);
    if (equipeLe != horsligne::etat::etat().equipeLe.constEnd() && equipeLe.value() > debut) {
        const JsonPtr actuel = horsligne::etat::lireOuRien(cle);
        if (actuel->is_object()) {
            const Json *e = json::trouver(*actuel, "equipe");
            const Json *r = json::trouver(*actuel, "roles");
            instantane["equipe"] = e ? *e : Json();
            instantane["roles"] = r ? *r : Json();
        }
    }

    // Whether the stored snapshot changes. When the store still holds the
    // cached movements (nothing written since they were read, or only the
    // rest of the snapshot: a team refresh), a new movement is a change and
    // only its rows are added; with none, only the rest is compared, by the
    // fingerprint of its stored text. The movements themselves are compared
    // only after a full download.
    JsonPtr avant = horsligne::etat::lireOuRien(cle);
    const bool memesStockes =
        ajout && avant->is_object() && (avant == precedent || mouvementsInstantane(*avant) == caches);
    bool change = true;
    size_t dejaStockes = 0;
    if (memesStockes) {
        dejaStockes = Lignes(caches).size();
        change = !nouveaux.empty() || !interne::stockeTel(cle, instantane, dejaStockes);
        if (change) {
            // The cached movements are those of avant (equal when not the
            // same): taken from it, since it is replaced right below.
            precedent.reset();
            instantane["mv"] = avecNouveaux(interne::mouvementsRepris(cle, std::move(avant)), l.mv, nouveaux);
        }
    } else if (ajout) {
        instantane["mv"] = avecNouveaux(caches, l.mv, nouveaux);
        if (nouveaux.empty() && !avant->is_null())
            change = differe(cle, instantane, *avant);
    } else {
        instantane["mv"] = std::move(l.mv);
        if (!avant->is_null())
            change = differe(cle, instantane, *avant);
    }
    Local::marquer(cle);
    if (change) {
        interne::ecrireInstantane(cle, std::move(instantane), dejaStockes);
        // The cached movements and the new ones: their summary follows from
        // the one read before, without walking them again.
        if (ajout)
            retenir(cle, horsligne::etat::lireOuRien(cle), avecLignes(resume, Lignes(l.mv), nouveaux));
    }
    HL_ATTENDRE(interne::oublierEnvoyes(id, debut));
    if (change)
        Local::synchro().incrementer();
}

QCoro::Task<> horsligne::interne::rafraichirOrg(QString id)
{
    const QString cle = QStringLiteral("org_") + id;
    auto &en = horsligne::etat::etat().telechargements;
    std::shared_ptr<horsligne::etat::Telechargement> t = en.value(cle);
    if (!t) {
        t = std::make_shared<horsligne::etat::Telechargement>();
        en.insert(cle, t);
        suivre(cle, id, t); // runs on by itself
    }
    // Not a coroutine itself: the caller waits on the shared download.
    return attendre(t);
}

QCoro::Task<> Local::actualiser(QString id)
{
    const auto t = etat().telechargements.value(QStringLiteral("org_") + id);
    if (t) {
        try {
            HL_ATTENDRE(attendre(t));
        } catch (...) {}
    }
    HL_ATTENDRE(interne::rafraichirOrg(id));
}

QCoro::Task<QString> Local::photoMembre(QString membre)
{
    const QString cle = QStringLiteral("photo_") + membre;
    JsonPtr p = lire(cle);
    if (p->is_string()) {
        if (perime(cle, fraicheur::kPhoto)) {
            std::function<QCoro::Task<>()> t = [membre]() { return telechargerPhoto(membre); };
            fond<void>(std::move(t));
        }
        const QString s = qs(p->get_ref<const std::string &>());
        co_return s.isEmpty() ? QString() : s;
    }
    try {
        HL_ATTENDRE(telechargerPhoto(membre));
    } catch (...) {}
    p = lire(cle);
    if (p->is_string() && !p->get_ref<const std::string &>().empty())
        co_return qs(p->get_ref<const std::string &>());
    co_return QString();
}

namespace {
// (Built outside coroutines: GCC 12 rejects brace-initialised JSON inside them.)
Json champPhoto(const Json &photo)
{
    return Json{{"photo", photo.is_string() ? photo : Json()}};
}
} // namespace

QCoro::Task<> Local::changerPhoto(QString org, QString membre, Json photo)
{
    const QString cle = QStringLiteral("photo_") + membre;
    interne::marquerFrais(cle);
    ecrire(cle, photo.is_string() ? photo : Json(std::string()));
    HL_ATTENDRE(empiler(operations::membreMaj(org, membre, champPhoto(photo))));
}

QCoro::Task<> Local::ajouterMembre(Json ligne)
{
    const QString org = json::texte(ligne, "organisation_id");
    HL_ATTENDRE(empiler(operations::membre(org, std::move(ligne))));
}

QCoro::Task<> Local::modifierMembre(QString org, QString membre, Json champs)
{
    HL_ATTENDRE(empiler(operations::membreMaj(org, membre, std::move(champs))));
}

QCoro::Task<Json> horsligne::etat::lireEquipeOrg(QString id, QString colonnes)
{
    return appli::db()
        .table(QStringLiteral("equipe_org"))
        .select(colonnes)
        .eq(QStringLiteral("organisation_id"), u8(id))
        .order(QStringLiteral("cree_le"))
        .executer();
}
