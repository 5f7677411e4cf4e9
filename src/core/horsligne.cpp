#include "core/horsligne.h"
#include "base/horloge.h"
#include "core/horsligne_interne.h"
#include "base/erreurs.h"
#include "base/json_lots.h"
#include "base/lignes.h"
#include "core/horsligne_etat.h"
#include "platform/preferences.h"

#include <QRegularExpression>

namespace interne = horsligne::interne;

namespace {

// What the store holds of an organisation's snapshot, as last read or
// written by this run: the value, the number of its movements kept as rows
// (0 while they are still inside its text) and the fingerprint of its text.
struct Stocke
{
    JsonPtr valeur;
    qint64 lignes = 0;
    interne::Empreinte texte;
};

struct Memoire
{
    QHash<QString, JsonPtr> cache;
    QHash<QString, Stocke> stockes;
    QHash<QString, QDateTime> fraisLe;
    QDateTime derniereMiseAJour;
    QDateTime horsLigneDepuis;
};

Memoire &mem()
{
    static Memoire m;
    return m;
}

const JsonPtr &nul()
{
    static const JsonPtr n = std::make_shared<const Json>(nullptr);
    return n;
}

bool estCopieOrg(const QString &cle)
{
    return cle == QLatin1String("orgs") || cle.startsWith(QLatin1String("org_")) || cle.startsWith(QLatin1String("devises_"));
}

// An organisation's snapshot keeps its movements as rows of their own (list
// named by its key, so that removing the key removes them too, whoever
// removes it), one per movement in their order, and its text the rest, with
// the number of those rows in the place of "mv". A refresh then appends the
// new movements' rows and rewrites the small text, never the whole. A text
// whose "mv" is still a list was written by an earlier version: it is read
// as it is, and its next write stores it in the new form, text and rows in
// one transaction. In memory, the movements of a snapshot read or written
// by this run are a block of rows (lignes_compactes.h); a snapshot given
// with a list (a download, a test) is read as it is until it is written.
bool estInstantane(const QString &cle)
{
    return cle.startsWith(QLatin1String("org_"));
}

// A snapshot's movements in memory: a list, or the block of rows a
// snapshot read from the store holds them in (about the size of their text,
// where a list of JSON values takes four to five times it).
bool estMouvements(const Json &mv) { return mv.is_array() || compact::estBloc(mv); }

// FNV-1a over 64 bits, fed piece by piece: the same bytes give the same
// value however they are cut.
class Hachage
{
public:
    void ajouter(const char *d, size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            m_h ^= static_cast<unsigned char>(d[i]);
            m_h *= 0x100000001b3ull;
        }
        m_octets += n;
    }
    interne::Empreinte empreinte() const { return {m_octets, m_h}; }

private:
    quint64 m_h = 0xcbf29ce484222325ull;
    quint64 m_octets = 0;
};

// A sink of the JSON library's writer that only fingerprints what it gets.
class SortieHachee : public nlohmann::detail::output_adapter_protocol<char>
{
public:
    explicit SortieHachee(Hachage &h) : m_h(h) {}
    void write_character(char c) override { m_h.ajouter(&c, 1); }
    void write_characters(const char *s, std::size_t n) override { m_h.ajouter(s, n); }

private:
    Hachage &m_h;
};

// The text a snapshot is stored as (see estInstantane), written into sortie:
// the compact JSON text of valeur with the count mouvements in the place of
// its list "mv". Exactly the bytes json::encoder gives for valeur with that
// count put in place of the list; a value without such a list is written
// whole.
void ecrireTexte(const Json &valeur, size_t mouvements, const nlohmann::detail::output_adapter_t<char> &sortie)
{
    nlohmann::detail::serializer<Json> s(sortie, ' ', Json::error_handler_t::replace);
    const Json *mv = valeur.is_object() ? json::trouver(valeur, "mv") : nullptr;
    if (!mv || !estMouvements(*mv)) {
        s.dump(valeur, false, false, 0);
        return;
    }
    const Json nombre = qint64(mouvements);
    sortie->write_character('{');
    bool premier = true;
    for (const auto &[cle, v] : valeur.get_ref<const Json::object_t &>()) {
        if (!premier)
            sortie->write_character(',');
        premier = false;
        // A key is written as a text value is (escapes, invalid UTF-8).
        s.dump(Json(cle), false, false, 0);
        sortie->write_character(':');
        s.dump(&v == mv ? nombre : v, false, false, 0);
    }
    sortie->write_character('}');
}

interne::Empreinte empreinteDe(std::string_view texte)
{
    Hachage h;
    h.ajouter(texte.data(), texte.size());
    return h.empreinte();
}

void oublierMemoire(const QString &cle)
{
    mem().cache.remove(cle);
    mem().stockes.remove(cle);
}

// The snapshot stored under cle from its text, its movements' rows decoded
// as they are read (a lot at a time) and put back under "mv" as a block of
// rows.
Json lireInstantane(const QString &cle, const std::string &texte, qint64 &lignes)
{
    Json v = json::decoder(texte);
    lignes = 0;
    if (!v.is_object())
        return v;
    auto &carte = v.get_ref<Json::object_t &>();
    const auto mv = carte.find("mv");
    if (mv == carte.end() || !mv->second.is_number_integer())
        return v;
    const qint64 n = mv->second.get<qint64>();
    compact::Ecrivain bloc;
    bloc.prevoir(n > 0 ? size_t(n) : 0);
    json::ListeParLots lots(bloc);
    qint64 lus = 0;
    bool enOrdre = true;
    Preferences::instance().parcourirLignes(cle, [&](const Preferences::LigneLue &l) {
        enOrdre = enOrdre && l.rang == lus;
        ++lus;
        lots.ajouter(l.valeur);
    });
    lots.fin();
    if (!enOrdre || lus != n || bloc.lignes() != size_t(n))
        throw ErreurDecodage(QStringLiteral("mouvements de la copie incomplets"));
    mv->second = bloc.fin();
    lignes = n;
    return v;
}

} // namespace

namespace listes = horsligne::listes;

JsonPtr Local::lire(const QString &cle)
{
    if (listes::estListe(cle))
        return std::make_shared<const Json>(listes::enJson(cle));
    auto &m = mem();
    auto it = m.cache.constFind(cle);
    if (it != m.cache.constEnd())
        return it.value();
    const auto texte = Preferences::instance().texteUtf8(cle);
    if (!texte)
        return nul();
    if (estInstantane(cle)) {
        qint64 lignes = 0;
        // Made modifiable (behind a const view), see mouvementsRepris.
        JsonPtr v = std::make_shared<Json>(lireInstantane(cle, *texte, lignes));
        m.cache.insert(cle, v);
        m.stockes.insert(cle, {v, lignes, empreinteDe(*texte)});
        return v;
    }
    auto v = std::make_shared<const Json>(json::decoder(*texte));
    m.cache.insert(cle, v);
    return v;
}

void horsligne::interne::ecrireInstantane(const QString &cle, Json valeur, size_t dejaStockes)
{
    auto &m = mem();
    const JsonPtr actuel = m.cache.value(cle);
    const auto stocke = m.stockes.constFind(cle);
    Json *mv = nullptr;
    if (valeur.is_object()) {
        auto &carte = valeur.get_ref<Json::object_t &>();
        const auto it = carte.find("mv");
        if (it != carte.end() && estMouvements(it->second))
            mv = &it->second;
    }
    const size_t n = mv ? Lignes(*mv).size() : 0;
    // Rows are only appended when the store holds exactly the first
    // dejaStockes movements of what this run has in memory; any doubt (a
    // snapshot never read, an earlier write the store refused, the old
    // form) writes them all.
    const bool suite = mv && dejaStockes > 0 && actuel && stocke != m.stockes.constEnd() && stocke->valeur == actuel &&
                       stocke->lignes == qint64(dejaStockes) && dejaStockes <= n;
    Preferences::ChangementLignes c;
    if (!suite)
        c.videes.append(cle);
    std::string texte;
    ecrireTexte(valeur, n, std::make_shared<nlohmann::detail::output_string_adapter<char>>(texte));
    const interne::Empreinte empreinte = empreinteDe(texte);
    c.textesUtf8.append({cle, QByteArray::fromRawData(texte.data(), qsizetype(texte.size()))});
    // As Local::ecrire: the cache holds the value at once, even when the
    // store then refuses it.
    const auto modifiable = std::make_shared<Json>(std::move(valeur));
    const JsonPtr v = modifiable;
    m.cache.insert(cle, v);
    // Each row's text made as the store writes it, into one buffer reused
    // from row to row: no text of every row held at once (60 MB for
    // 200,000 movements).
    const Lignes lignes = mv ? Lignes(v->at("mv")) : Lignes();
    size_t i = suite ? dejaStockes : 0;
    // A list's rows put in a block as they are written (each row is then
    // read once, while it is in the processor's cache).
    compact::Ecrivain bloc;
    const bool versBloc = mv && lignes.size() && !suite && lignes[0].json();
    if (versBloc)
        bloc.prevoir(n);
    std::string ligne;
    nlohmann::detail::serializer<Json> s(std::make_shared<nlohmann::detail::output_string_adapter<char>>(ligne), ' ',
                                         Json::error_handler_t::replace);
    c.ajoutsSuivants = [&](Preferences::ChangementLignes::Ajout &a) {
        if (i >= n)
            return false;
        ligne.clear();
        const Valeur l = lignes[i];
        // (Not a conditional expression: it would copy a row held as JSON.)
        if (l.json()) {
            s.dump(*l.json(), false, false, 0);
            if (versBloc)
                bloc.ajouter(*l.json());
        } else
            s.dump(l.enJson(), false, false, 0);
        a.liste = cle;
        a.rang = qint64(i);
        a.valeur = QByteArray::fromRawData(ligne.data(), qsizetype(ligne.size()));
        ++i;
        return true;
    };
    Preferences::instance().ecrireLignes(c);
    // Kept from now on as a block of rows, as a read from the store gives
    // them: about the size of their text, where the list took four to five
    // times it. Nobody holds a view of the list yet.
    if (mv && v->at("mv").is_array()) {
        Json &liste = modifiable->at("mv");
        liste = versBloc && bloc.lignes() == n ? bloc.fin() : compact::enBloc(liste);
    }
    m.stockes.insert(cle, {v, qint64(n), empreinte});
}

bool horsligne::interne::stockeTel(const QString &cle, const Json &instantane, size_t mouvements)
{
    auto &m = mem();
    const auto stocke = m.stockes.constFind(cle);
    const auto cache = m.cache.constFind(cle);
    if (stocke == m.stockes.constEnd() || cache == m.cache.constEnd() || stocke->valeur != cache.value() ||
        stocke->lignes != qint64(mouvements))
        return false;
    const Json *mv = instantane.is_object() ? json::trouver(instantane, "mv") : nullptr;
    if (!mv || !estMouvements(*mv))
        return false;
    // The text instantane would be written as, with that many movements.
    Hachage h;
    ecrireTexte(instantane, mouvements, std::make_shared<SortieHachee>(h));
    return h.empreinte() == stocke->texte;
}

Json horsligne::interne::mouvementsRepris(const QString &cle, JsonPtr instantane)
{
    auto &m = mem();
    const auto stocke = m.stockes.constFind(cle);
    const Json *mv = instantane->is_object() ? json::trouver(*instantane, "mv") : nullptr;
    if (!mv || !estMouvements(*mv))
        return Json::array();
    // Values recorded in stockes were made modifiable by this file (lire,
    // ecrireInstantane); when the cache, stockes and this call are its only
    // holders, nobody else can see the list go.
    const auto cache = m.cache.constFind(cle);
    const bool seul = stocke != m.stockes.constEnd() && stocke->valeur == instantane && cache != m.cache.constEnd() &&
                      cache.value() == instantane && instantane.use_count() == 3;
    if (seul)
        return std::move(const_cast<Json &>(*mv));
    return *mv;
}

void Local::ecrire(const QString &cle, Json valeur)
{
    if (estInstantane(cle))
        return interne::ecrireInstantane(cle, std::move(valeur), 0);
    if (listes::estListe(cle)) {
        // A list of operations is all or nothing, in memory as in the store.
        listes::Lot lot;
        lot.valeur(cle, valeur);
        lot.appliquer();
        return;
    }
    const std::string texte = json::encoder(valeur);
    // The cache gets its own copy: later changes by the caller reach neither
    // the cache nor the store.
    mem().cache.insert(cle, std::make_shared<const Json>(std::move(valeur)));
    Preferences::instance().ecrireTexte(cle, QString::fromStdString(texte));
}

void Local::oublierCle(const QString &cle)
{
    oublierMemoire(cle);
    if (listes::estListe(cle))
        listes::oublier(cle);
}

Json Local::liste(const Json &valeur)
{
    Json out = Json::array();
    if (valeur.is_null())
        return out;
    if (!valeur.is_array())
        throw ErreurDecodage(QStringLiteral("liste attendue"));
    out.get_ref<Json::array_t &>().reserve(valeur.size());
    for (const auto &e : valeur) {
        if (!e.is_object())
            throw ErreurDecodage(QStringLiteral("élément de liste qui n'est pas un objet"));
        out.push_back(e);
    }
    return out;
}

bool Local::perime(const QString &cle, int secondes)
{
    auto it = mem().fraisLe.constFind(cle);
    if (it == mem().fraisLe.constEnd())
        return true;
    const qint64 ecoule = (Horloge::epochMs() - it.value().toMSecsSinceEpoch()) / 1000;
    return ecoule > secondes;
}

void Local::marquer(const QString &cle)
{
    const QDateTime t = Horloge::maintenant();
    mem().fraisLe.insert(cle, t);
    mem().derniereMiseAJour = t;
}

void horsligne::interne::marquerFrais(const QString &cle)
{
    mem().fraisLe.insert(cle, Horloge::maintenant());
}

QDateTime Local::derniereMiseAJour() { return mem().derniereMiseAJour; }
QDateTime Local::horsLigneDepuis() { return mem().horsLigneDepuis; }
void Local::marquerHorsLigne() { mem().horsLigneDepuis = Horloge::maintenant(); }
void Local::effacerHorsLigne() { mem().horsLigneDepuis = QDateTime(); }

void Local::noterIssue(const std::exception_ptr &erreur)
{
    if (!erreur) {
        effacerHorsLigne();
        return;
    }
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurReseau &) {
        marquerHorsLigne();
    } catch (const ErreurBackend &) {
        effacerHorsLigne();
    } catch (const ErreurAuth &) {
        effacerHorsLigne();
    } catch (...) {
        // Not about the network: the mark stays as it is.
    }
}

asynchrone::Chaine &horsligne::interne::chaine()
{
    static asynchrone::Chaine c;
    return c;
}

Notifieur &Local::enAttente()
{
    static Notifieur n;
    return n;
}

Notifieur &Local::echecs()
{
    static Notifieur n;
    return n;
}

Notifieur &Local::synchro()
{
    static Notifieur n;
    return n;
}

namespace {

QCoro::Task<> effacerListesQueue()
{
    auto &p = Preferences::instance();
    // Each list's rows go with its key.
    for (const char *cle : {"file", "echecs", "envoyes"})
        p.retirer(QLatin1String(cle));
    listes::oublier();
    co_return;
}

} // namespace

QCoro::Task<> Local::toutEffacer()
{
    auto &p = Preferences::instance();
    const QStringList cles = p.cles();
    // Named before it is awaited: GCC 12 destroys the temporaries of a
    // co_await expression twice when the awaited task throws.
    auto effacement = interne::sousVerrou<void>(&effacerListesQueue);
    co_await std::move(effacement);
    for (const QString &cle : cles)
        if (estCopieOrg(cle) || cle.startsWith(QLatin1String("photo_")) || cle.startsWith(QLatin1String("ecritures_")))
            p.retirer(cle);
    mem().cache.clear();
    mem().stockes.clear();
    listes::oublier();
    mem().fraisLe.clear();
    enAttente().definir(0);
    echecs().definir(0);
    synchro().incrementer();
}

QCoro::Task<> Local::viderCopie()
{
    auto &p = Preferences::instance();
    for (const QString &cle : p.cles())
        if (estCopieOrg(cle))
            p.retirer(cle);
    const QStringList enMemoire = mem().cache.keys();
    for (const QString &cle : enMemoire)
        if (estCopieOrg(cle))
            oublierMemoire(cle);
    mem().fraisLe.clear();
    synchro().incrementer();
    co_return;
}

namespace {

QDateTime lireMomentLocal(const Json &entree)
{
    const std::optional<QDateTime> d = Horloge::lireMoment(json::texte(entree, "envoye_le"));
    if (!d)
        return QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    return d->toLocalTime();
}

struct Elagage
{
    QString org;
    QDateTime depuis;
    bool devises = false;
};

// Operations whose effect lives in the currency copy, not in the
// organisation's snapshot: pruned only once that copy is downloaded again,
// or a rate set by hand would vanish until then.
bool dansCopieDevises(const Json &op)
{
    const QString t = json::texte(op, "type");
    return t == QLatin1String("taux") || t == QLatin1String("devise_org");
}

QCoro::Task<> elaguerEnvoyes(Elagage e)
{
    const QString nom = QStringLiteral("envoyes");
    const QDateTime limite = Horloge::maintenant().addSecs(-172800);
    listes::Lot lot;
    bool retire = false;
    for (const auto &entree : listes::entrees(nom)) {
        const QDateTime envoyeLe = lireMomentLocal(*entree.op);
        bool garder = envoyeLe >= limite;
        if (garder && json::texte(*entree.op, "org") == e.org && dansCopieDevises(*entree.op) == e.devises)
            garder = envoyeLe >= e.depuis;
        if (!garder) {
            lot.retirer(nom, entree.rang);
            retire = true;
        }
    }
    if (retire)
        lot.appliquer();
    co_return;
}

} // namespace

QCoro::Task<> horsligne::interne::oublierEnvoyes(const QString &org, const QDateTime &depuis, bool devises)
{
    Elagage e{org, depuis, devises};
    // The step is made outside the co_await expression: GCC 12 destroys a
    // capturing lambda there twice (the captured text was released twice).
    std::function<QCoro::Task<>()> etape = [e]() { return elaguerEnvoyes(e); };
    auto tache = interne::sousVerrou<void>(std::move(etape));
    co_await std::move(tache);
}

void Local::reinitialiserMemoire()
{
    auto &m = mem();
    m.cache.clear();
    m.stockes.clear();
    listes::oublier();
    m.fraisLe.clear();
    m.derniereMiseAJour = QDateTime();
    m.horsLigneDepuis = QDateTime();
    enAttente().definir(0);
    echecs().definir(0);
    synchro().definir(0);
    interne::oublierEtat();
}

namespace horsligne {

bool aModule(const Json &bundle, const QString &code)
{
    const Json *mods = json::trouver(bundle, "mods");
    if (!mods || !mods->is_array())
        return false;
    const std::string c = code.toStdString();
    for (const auto &m : *mods)
        if (m.is_string() && m.get_ref<const std::string &>() == c)
            return true;
    return false;
}

namespace {
const QString kSansConnexion = QStringLiteral("Pas de connexion Internet pour le moment. Réessaie quand le réseau est revenu.");
const QString kRoleRefuse = QStringLiteral("Ton rôle ne permet pas cette action. Demande au propriétaire de l'organisation.");
const QString kGenerale = QStringLiteral("Une erreur est survenue. Réessaie.");
const QString kCopieIllisible = QStringLiteral(
    "La copie locale de cette organisation est illisible. Actualise l'organisation avec une connexion, puis réessaie.");

bool parleDeReseau(const QString &texte)
{
    static const char *marques[] = {"SocketException", "Failed host lookup", "ClientException",
                                    "TimeoutException", "Connection", "Network"};
    for (const char *m : marques)
        if (texte.contains(QLatin1String(m)))
            return true;
    return false;
}

// The server answers so when a procedure, table or column is missing: a
// backend not yet given the SQL script of a newer feature.
bool parleDAbsence(const QString &texte)
{
    return texte.contains(QLatin1String("PGRST20")) || texte.contains(QLatin1String("Could not find"))
        || texte.contains(QLatin1String("does not exist"));
}
} // namespace

const QList<FonctionServeur> &fonctionsServeur()
{
    static const QList<FonctionServeur> table{
        {{QStringLiteral("role_perso"), QStringLiteral("roles_org"), QStringLiteral("nouvelle_invitation"),
          QStringLiteral("creer_invitation")},
         QStringLiteral("Le serveur n'a pas encore les rôles sur mesure : exécute d'abord le script SQL v0.16 dans Supabase.")},
        {{QStringLiteral("tontine_tours"), QStringLiteral("designer_beneficiaire"), QStringLiteral("changer_statut_tontine"),
          QStringLiteral("tontines")},
         QStringLiteral("Le serveur n'a pas encore les tontines : exécute d'abord le script SQL v0.22 dans Supabase.")},
        {{QStringLiteral("lien_adhesion"), QStringLiteral("demandes_adhesion"), QStringLiteral("traiter_adhesion")},
         QStringLiteral("Le serveur n'a pas encore le lien d'adhésion : exécute d'abord le script SQL v0.23 dans Supabase.")},
        {{QStringLiteral("decider_validation"), QStringLiteral("retirer_validation"), QStringLiteral("validations")},
         QStringLiteral("Le serveur n'a pas encore la validation à deux personnes : exécute d'abord le script SQL v0.25 dans "
                        "Supabase.")},
        {{QStringLiteral("cloturer"), QStringLiteral("rouvrir"), QStringLiteral("ecritures"), QStringLiteral("clotures")},
         QStringLiteral("Le serveur n'a pas encore la comptabilité : exécute d'abord le script SQL v0.25 dans Supabase.")},
        {{QStringLiteral("rapprocher_caisse"), QStringLiteral("rapprochements")},
         QStringLiteral("Le serveur n'a pas encore le rapprochement : exécute d'abord le script SQL v0.22 dans Supabase.")},
        {{QStringLiteral("modifier_echeancier"), QStringLiteral("credit_echeanciers")},
         QStringLiteral("Le serveur n'a pas encore les échéanciers : exécute d'abord le script SQL v0.22 dans Supabase.")},
        {{QStringLiteral("tableau_bailleur")},
         QStringLiteral("Le serveur n'a pas encore le tableau de bord : exécute d'abord le script SQL v0.17 dans Supabase.")},
        {{QStringLiteral("tableau_consolide")},
         QStringLiteral("Le serveur n'a pas encore la vue consolidée : exécute d'abord le script SQL v0.18 dans Supabase.")},
        // Last: a later feature's table may carry the word in its name.
        {{QStringLiteral("bailleurs")},
         QStringLiteral("Le serveur n'a pas encore les bailleurs : exécute d'abord le script SQL v0.17 dans Supabase.")},
    };
    return table;
}

std::optional<QString> fonctionManquante(const QString &texte)
{
    if (!parleDAbsence(texte))
        return std::nullopt;
    for (const FonctionServeur &f : fonctionsServeur())
        for (const QString &nom : f.noms)
            if (texte.contains(nom))
                return f.phrase;
    return std::nullopt;
}

QString lisible(const std::exception &erreur)
{
    if (const auto *r = dynamic_cast<const Refus *>(&erreur))
        return r->message();
    // Before the network: a damaged copy is told as such, even when the
    // download that would have replaced it found no connection.
    if (dynamic_cast<const ErreurCopieIllisible *>(&erreur))
        return kCopieIllisible;
    if (dynamic_cast<const ErreurReseau *>(&erreur))
        return kSansConnexion;
    const auto *e = dynamic_cast<const Erreur *>(&erreur);
    const QString texte = e ? e->texte() : QString::fromUtf8(erreur.what());
    if (parleDeReseau(texte))
        return kSansConnexion;
    if (const std::optional<QString> absente = fonctionManquante(texte))
        return *absente;
    if (const auto *b = dynamic_cast<const ErreurBackend *>(&erreur)) {
        if (b->code() == QLatin1String("42501") || b->message().contains(QLatin1String("row-level security")))
            return kRoleRefuse;
        return b->message();
    }
    if (const auto *a = dynamic_cast<const ErreurAuth *>(&erreur))
        return messageConnexion(a->message());
    if (dynamic_cast<const ErreurDisquePlein *>(&erreur))
        return texteDisquePlein();
    return kGenerale;
}

QString texteDisquePlein()
{
    return QStringLiteral("Espace disque insuffisant : libère de la place sur le disque de l'ordinateur, puis réessaie. Rien n'a été perdu.");
}

QString lisible(const std::exception_ptr &erreur)
{
    if (!erreur)
        return kGenerale;
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        return lisible(e);
    } catch (...) {
        return kGenerale;
    }
}

QString messageConnexion(const QString &entree)
{
    QString texte = entree;
    if (entree.trimmed().startsWith(QLatin1Char('{'))) {
        try {
            const Json j = Json::parse(entree.trimmed().toStdString());
            const Json *m = json::trouver(j, "message");
            if (m && !m->is_null())
                texte = json::enTexte(*m);
        } catch (...) {
        }
    }
    const QString b = texte.toLower();
    auto a = [&b](const char *s) { return b.contains(QLatin1String(s)); };
    if (a("error sending"))
        return QStringLiteral("L'e-mail n'a pas pu être envoyé par le serveur d'envoi. Réessaie dans quelques minutes ; si cela continue, préviens Velmor.");
    if (a("anonymous") && a("disabled"))
        return QStringLiteral("Les invitations par code ne sont pas encore activées sur le serveur. Préviens le propriétaire de l'organisation (réglage « Allow anonymous sign-ins » de Supabase).");
    if (a("invalid login credentials"))
        return QStringLiteral("E-mail ou mot de passe incorrect.");
    if (a("email not confirmed"))
        return QStringLiteral("Ton adresse e-mail n'est pas encore confirmée : ouvre le lien reçu par e-mail (regarde aussi les spams).");
    if (a("already registered") || a("already been registered"))
        return QStringLiteral("Un compte existe déjà avec cette adresse e-mail. Connecte-toi, ou utilise « Mot de passe oublié ? ».");
    if (a("rate limit") || a("too many") || a("security purposes"))
        return QStringLiteral("Trop de demandes en peu de temps. Patiente quelques minutes, puis réessaie.");
    if (a("expired") || (a("invalid") && a("token")))
        return QStringLiteral("Code incorrect ou expiré. Demande un nouveau code.");
    // The service says "New password should be different from the old
    // password.": it also contains "password should be", so the reuse case
    // is tested before the weak-password one.
    if (a("same password") || a("should be different"))
        return QStringLiteral("Le nouveau mot de passe doit être différent de l'ancien.");
    if (a("password should be") || a("weak password"))
        return QStringLiteral("Mot de passe trop faible : au moins 8 caractères.");
    if (a("unable to validate email") || a("invalid format"))
        return QStringLiteral("Adresse e-mail incorrecte.");
    return texte;
}

} // namespace horsligne

QCoro::Task<> Local::devisesTelechargees(QString org, QDateTime depuis)
{
    HL_ATTENDRE(interne::oublierEnvoyes(org, depuis, true));
}
