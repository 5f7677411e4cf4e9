/*
 * Guards an organisation's sensitive pages on this device, with a set of locked sections and a
 * throttle on wrong codes. charger() fills the set in memory, and basculer() changes it and writes
 * it back. A typed code goes through essayerCode(), which asks refusEssai() whether a try may go
 * on, compares fingerprints, then has noterEssai() update the organisation's series. That series
 * sits in a cache for the run in front of the Preferences store, so counting goes on in memory
 * when the store fails. Unlock times stay in memory only.
 */
#include "core/protection.h"

#include "base/erreurs.h"
#include "core/donnees_org.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "base/empreinte.h"
#include "core/echecs.h"
#include "platform/db.h"
#include "platform/preferences.h"

namespace {
const QString kVerrous = QStringLiteral("rubriques_verrouillees");
// Marks that charger() has already added "equipe" once on this device. Without it, a person who
// unlocked that section would find it locked again at the next start.
const QString kEquipeProtegee = QStringLiteral("equipe_protegee_v17");
const QString kEquipe = QStringLiteral("equipe");

void enregistrer()
{
    try {
        Preferences::instance().ecrireTextes(kVerrous, Protection::verrous);
    } catch (const Erreur &) {
        // The set holds in memory for this run.
    }
}
} // namespace

const QList<QPair<QString, QString>> &Protection::rubriques()
{
    static const QList<QPair<QString, QString>> r = {
        {QStringLiteral("situation"), QStringLiteral("Situation financière")},
        {QStringLiteral("membres"), QStringLiteral("Membres (données personnelles)")},
        {QStringLiteral("credits"), QStringLiteral("Crédits")},
        {QStringLiteral("caisse"), QStringLiteral("Caisse et fonds")},
        {QStringLiteral("archive"), QStringLiteral("Archive des reçus")},
        {QStringLiteral("devises"), QStringLiteral("Devises et taux")},
        {QStringLiteral("modules"), QStringLiteral("Modules et conformité")},
        {QStringLiteral("equipe"), QStringLiteral("Équipe, rôles et invitations")},
        {QStringLiteral("bailleurs"), QStringLiteral("Bailleurs de fonds")},
    };
    return r;
}

QString Protection::titre(const QString &rubrique)
{
    for (const auto &[cle, libelle] : rubriques())
        if (cle == rubrique)
            return libelle;
    return QStringLiteral("Accès protégé");
}

// Merges the stored keys into the set without clearing it, so a second call adds no duplicate.
void Protection::charger()
{
    try {
        for (const QString &cle : Preferences::instance().textes(kVerrous).value_or(QStringList()))
            if (!verrous.contains(cle))
                verrous << cle;
        // An absent flag counts as false, so a new device enters here. The set is written before
        // the flag: if the first write throws, the flag stays unset and the next start tries
        // again.
        if (Preferences::instance().booleen(kEquipeProtegee).value_or(false) != true) {
            if (!verrous.contains(kEquipe))
                verrous << kEquipe;
            Preferences::instance().ecrireTextes(kVerrous, verrous);
            Preferences::instance().ecrireBooleen(kEquipeProtegee, true);
        }
    } catch (const Erreur &) {
        // Whatever was read so far stays.
    }
}

void Protection::basculer(const QString &rubrique, bool oui)
{
    if (oui && !verrous.contains(rubrique))
        verrous << rubrique;
    else if (!oui)
        verrous.removeAll(rubrique);
    enregistrer();
}

void Protection::noter(const QString &org)
{
    _ouvertLe.insert(org, Horloge::maintenant());
}

bool Protection::recent(const QString &org)
{
    const auto it = _ouvertLe.constFind(org);
    if (it == _ouvertLe.constEnd())
        return false;
    // The bound is strict: an unlock 299999 ms old still counts, one of 300000 ms has lapsed.
    return it->msecsTo(Horloge::maintenant()) < qint64(secondesOuverture) * 1000;
}

namespace {
constexpr RegleEchecs regleProtection{protection::essaisMax, protection::secondesAttente};

// One key per organisation: the count goes with the organisation's data when
// the account's data leave the device.
QString cleEchecsOrg(const QString &org)
{
    return QStringLiteral("protection_essais_") + org;
}

// The series of this run, each read from the store at its first use.
QHash<QString, SerieEchecs> &essais()
{
    static QHash<QString, SerieEchecs> e;
    return e;
}

// Looks in the cache first, then in the store. The result is cached even when the read failed, so
// a failing store is not asked again at each try.
SerieEchecs serieOrg(const QString &org)
{
    auto it = essais().constFind(org);
    if (it != essais().constEnd())
        return *it;
    SerieEchecs s;
    try {
        s = echecs::depuisTexte(Preferences::instance().texte(cleEchecsOrg(org)).value_or(QString()));
    } catch (const Erreur &) {
        // Unreadable: counted from now on, in memory.
    }
    essais().insert(org, s);
    return s;
}

// Kept in memory, then in the store; a write the store refuses holds in
// memory for the run.
void garderSerieOrg(const QString &org, const SerieEchecs &s)
{
    essais().insert(org, s);
    try {
        // An empty series is kept as no entry at all; serieOrg() reads an absent entry as an empty
        // text.
        if (s == SerieEchecs{})
            Preferences::instance().retirer(cleEchecsOrg(org));
        else
            Preferences::instance().ecrireTexte(cleEchecsOrg(org), echecs::enTexte(s));
    } catch (const Erreur &) {}
}
} // namespace

void Protection::reinitialiserMemoire()
{
    verrous.clear();
    _ouvertLe.clear();
    // Only the cached series go; the stored counts stay and are read again at the next use.
    essais().clear();
}

namespace protection {

QCoro::Task<QString> codeStocke(Json org)
{
    const QString id = json::texte(org, "id");
    try {
        // The configuration the organisation's pages see, queued changes
        // included (a code just set counts at once).
        auto lecture = Local::orgDonneesPartagees(id);
        const auto donnees = co_await std::move(lecture);
        const Json *cfg = json::trouver(donnees->carte(), "cfg");
        if (!cfg || !cfg->is_object())
            co_return QString();
        const Json *code = json::trouver(*cfg, "code");
        if (!code || !code->is_string())
            co_return QString();
        co_return qs(code->get<std::string>());
    } catch (...) {
        // No copy and no network, or a malformed configuration: no code.
        co_return QString();
    }
}

bool codeCorrect(const QString &saisi, const QString &empreinte)
{
    // The empty test makes an organisation without a readable code refuse whatever is typed, since
    // codeStocke() returns an empty text for each of its failures.
    return !empreinte.isEmpty() && reglages::empreinte(saisi) == empreinte;
}

QString refusEssai(const QString &org)
{
    const qint64 reste = echecs::attente(serieOrg(org), regleProtection, Horloge::epochMs());
    if (reste <= 0)
        return {};
    // Rounds up, so the message does not announce 0 seconds while a wait still runs: 1 ms left
    // gives 1, and 1001 ms gives 2.
    const qint64 secondes = (reste + 999) / 1000;
    return QStringLiteral("Trop de codes incorrects. Réessaie dans %1 seconde%2.")
        .arg(secondes)
        .arg(secondes > 1 ? QStringLiteral("s") : QString());
}

void noterEssai(const QString &org, bool bon)
{
    const SerieEchecs avant = serieOrg(org);
    if (bon) {
        // A right code touches the store only when there are failures to clear.
        if (avant != SerieEchecs{})
            garderSerieOrg(org, {});
        return;
    }
    garderSerieOrg(org, echecs::apresEchec(avant, regleProtection, Horloge::epochMs()));
}

QString essayerCode(const QString &org, const QString &saisi, const QString &empreinte)
{
    // During the wait the code is neither compared nor recorded: even the right one is refused,
    // and asking again does not lengthen the wait.
    const QString refus = refusEssai(org);
    if (!refus.isEmpty())
        return refus;
    const bool bon = codeCorrect(saisi, empreinte);
    noterEssai(org, bon);
    if (bon)
        return {};
    // Asked again after the try was recorded, so the wrong code that starts a wait shows the wait
    // and not just "Code incorrect."
    const QString attente = refusEssai(org);
    return attente.isEmpty() ? QStringLiteral("Code incorrect.") : attente;
}

QString emailActuel()
{
    const auto u = appli::db().utilisateur();
    return u ? u->email : QString();
}

namespace {
// Takes its arguments by value: a coroutine copies them into its frame, so they outlive the lambda
// in reconnecter() that starts it.
QCoro::Task<> connecterAvec(QString email, QString motDePasse)
{
    co_await appli::db().connecter(email, motDePasse);
}
} // namespace

QCoro::Task<> reconnecter(QString motDePasse)
{
    const QString email = emailActuel();
    std::function<QCoro::Task<>()> tache = [email, motDePasse]() { return connecterAvec(email, motDePasse); };
    auto connexion = Local::net<void>(std::move(tache), 15);
    co_await std::move(connexion);
}

} // namespace protection
