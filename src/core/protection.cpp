#include "core/protection.h"

#include "base/erreurs.h"
#include "core/donnees_org.h"
#include "base/horloge.h"
#include "core/horsligne.h"
#include "base/empreinte.h"
#include "platform/db.h"
#include "platform/preferences.h"

namespace {
const QString kVerrous = QStringLiteral("rubriques_verrouillees");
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

void Protection::charger()
{
    try {
        for (const QString &cle : Preferences::instance().textes(kVerrous).value_or(QStringList()))
            if (!verrous.contains(cle))
                verrous << cle;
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

void Protection::noter(const QString &org) { _ouvertLe.insert(org, Horloge::maintenant()); }

bool Protection::recent(const QString &org)
{
    const auto it = _ouvertLe.constFind(org);
    if (it == _ouvertLe.constEnd())
        return false;
    return it->msecsTo(Horloge::maintenant()) < qint64(secondesOuverture) * 1000;
}

namespace {
struct Essais
{
    int echecs = 0;
    QDateTime bloqueJusqua;
};
QHash<QString, Essais> &essais()
{
    static QHash<QString, Essais> e;
    return e;
}
} // namespace

void Protection::reinitialiserMemoire()
{
    verrous.clear();
    _ouvertLe.clear();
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
    return !empreinte.isEmpty() && reglages::empreinte(saisi) == empreinte;
}

QString refusEssai(const QString &org)
{
    const auto it = essais().constFind(org);
    if (it == essais().constEnd() || !it->bloqueJusqua.isValid())
        return {};
    const qint64 reste = Horloge::maintenant().msecsTo(it->bloqueJusqua);
    if (reste <= 0)
        return {};
    const qint64 secondes = (reste + 999) / 1000;
    return QStringLiteral("Trop de codes incorrects. Réessaie dans %1 seconde%2.")
        .arg(secondes)
        .arg(secondes > 1 ? QStringLiteral("s") : QString());
}

void noterEssai(const QString &org, bool bon)
{
    if (bon) {
        essais().remove(org);
        return;
    }
    Essais &e = essais()[org];
    if (e.bloqueJusqua.isValid() && Horloge::maintenant() >= e.bloqueJusqua) {
        // The wait is over: a new series of tries starts.
        e = Essais();
    }
    if (++e.echecs >= essaisMax) {
        e.bloqueJusqua = Horloge::maintenant().addSecs(secondesAttente);
        e.echecs = 0;
    }
}

QString essayerCode(const QString &org, const QString &saisi, const QString &empreinte)
{
    const QString refus = refusEssai(org);
    if (!refus.isEmpty())
        return refus;
    const bool bon = codeCorrect(saisi, empreinte);
    noterEssai(org, bon);
    if (bon)
        return {};
    const QString attente = refusEssai(org);
    return attente.isEmpty() ? QStringLiteral("Code incorrect.") : attente;
}

QString emailActuel()
{
    const auto u = main::db().utilisateur();
    return u ? u->email : QString();
}

namespace {
QCoro::Task<> connecterAvec(QString email, QString motDePasse)
{
    co_await main::db().connecter(email, motDePasse);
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
