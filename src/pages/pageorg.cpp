/*
 * Loads the data of an organisation's page, has the subclass build the body from it and runs the
 * page's actions. recharger() starts charger(), which gathers the data, then calls afficher() on
 * an emptied body. rafraichir() and the server calls download the copy before reloading, while
 * queued operations reload straight away. The page may close during any wait, so a coroutine that
 * touches it afterwards holds a QPointer and tests it first.
 */
#include "pages/pageorg.h"
#include "pages/agir.h"

#include "core/horsligne.h"
#include "base/notifie.h"
#include "pages/bandeaux.h"
#include "pages/messages.h"
#include "platform/ui/controles.h"
#include "core/droits.h"
#include "core/operations.h"
#include "base/montant.h"
#include "base/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The failure's sentence within the caller's frame, when it gives one.
QString cadre(const QString &echec, const QString &phrase)
{
    return echec.isEmpty() ? phrase : horsligne::cadrer(echec, phrase);
}

// A failed download leaves the stored copy to the next sync run.
QCoro::Task<> telechargerOrg(QString id)
{
    // Nothing is rethrown, so a caller goes on to its reload whether or not the download worked.
    try {
        auto copie = Local::actualiser(std::move(id));
        co_await std::move(copie);
    } catch (...) {}
}

} // namespace

PageOrg::PageOrg(Json org, const QString &titre, QWidget *parent) : PageOrg(std::move(org), titre, Options(), parent) {}

PageOrg::PageOrg(Json org, const QString &titre, Options options, QWidget *parent)
    : ui::PageDefilante(titre, parent, options.largeurMax), m_org(std::move(org)), m_options(options)
{
    if (m_options.bandeauSync)
        ajouterBandeau(new BandeauSync(this));
    if (m_options.actualisation) {
        m_boutonActualiser = barre()->ajouterActualisation([this]() { rafraichir(); });
        m_boutonActualiser->setObjectName(QStringLiteral("actualiser"));
    }
    if (m_options.suivreSynchro) {
        // A sync run, or an operation queued (or sent) by another page: a
        // queued one shows at once, even while the sync run cannot send it.
        const auto suivre = [this]() {
            // Until a first load has succeeded a change is ignored: a page showing its failure
            // waits for a reload asked for by hand.
            if (m_charge)
                recharger();
        };
        connect(&Local::synchro(), &Notifieur::change, this, suivre);
        connect(&Local::enAttente(), &Notifieur::change, this, suivre);
    }
    montrerEtat(QStringLiteral("Chargement…"), false);
    // The first load starts from the event loop: afficher() is virtual and
    // the subclass is not built yet while this constructor runs.
    QTimer::singleShot(0, this, [this]() {
        // Skipped when a load was already asked for before the event loop came round, which would
        // otherwise run twice.
        if (!m_demande)
            recharger();
    });
}

QString PageOrg::orgId() const
{
    return json::texte(m_org, "id");
}

void PageOrg::recharger()
{
    m_demande = true;
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so this returns while the load is still waiting.
    charger();
}

// A failed download does not prevent the reload: the page shows what is stored, and the failure is
// said only when the options ask for it.
QCoro::Task<> PageOrg::rafraichir()
{
    QPointer<PageOrg> garde(this);
    try {
        auto t = telecharger();
        co_await std::move(t);
    } catch (...) {
        if (garde && m_options.direEchecActualisation)
            appli::msg(this, horsligne::lisible(std::current_exception()));
    }
    if (garde)
        recharger();
}

QCoro::Task<> PageOrg::telecharger()
{
    QPointer<PageOrg> garde(this);
    // Read before the first wait: the page may close meanwhile.
    const Json org = m_org;
    if (m_options.devises) {
        try {
            auto telechargement = devises::_telechargerDevises(org);
            co_await std::move(telechargement);
        } catch (...) {
            // Out of reach: the stored copy shows, as on any load.
        }
        if (!garde)
            co_return;
    }
    // Unlike that of the currencies, a failure here goes up to the caller, which decides whether
    // to say it.
    auto copie = Local::actualiser(json::texte(org, "id"));
    co_await std::move(copie);
}

// The quiet counterpart of rafraichir(): no failure is said, and the currencies are not
// downloaded.
QCoro::Task<> PageOrg::telechargerPuisRecharger()
{
    QPointer<PageOrg> garde(this);
    auto copie = telechargerOrg(orgId());
    co_await std::move(copie);
    if (garde)
        recharger();
}

QCoro::Task<> PageOrg::charger()
{
    QPointer<PageOrg> garde(this);
    // Each load takes the next number and compares it after every wait. If load 4 starts while
    // load 3 waits, load 3 stops at its next test, without a message or a signal, and only load 4
    // can show its result, whichever answer comes first.
    const int generation = ++m_generation;
    try {
        // The results stay in locals until the last wait is over, then go into the members
        // together: a load that fails or is overtaken midway leaves the data on show whole.
        InfoDevises devises;
        bool devisesChargees = false;
        if (m_options.devises) {
            // A currency table that cannot be loaded does not stop the page.
            try {
                auto lecture = devises::chargerDevises(m_org);
                devises = co_await std::move(lecture);
                devisesChargees = true;
            } catch (...) {}
            if (!garde || generation != m_generation)
                co_return;
        }
        auto plus = chargerPlus();
        std::function<void()> garder = co_await std::move(plus);
        if (!garde || generation != m_generation)
            co_return;
        auto chargement = DonneesOrg::charger(m_org);
        DonneesOrg d = co_await std::move(chargement);
        if (!garde || generation != m_generation)
            co_return;
        // The function given by chargerPlus() stores the subclass's own data. It runs only here,
        // once the rest has loaded and the load is still the latest, so that both sets belong to
        // the same load.
        if (garder)
            garder();
        m_donnees = std::move(d);
        m_devises = std::move(devises);
        m_devisesChargees = devisesChargees;
        m_charge = true;
        m_erreur.clear();
    } catch (...) {
        if (!garde || generation != m_generation)
            co_return;
        m_erreur = horsligne::lisible(std::current_exception());
        if (m_charge) {
            // What is shown stays; the failure is said over it.
            appli::msg(this, m_erreur);
        } else {
            afficherEtat(m_erreur, true);
        }
        emit chargementTermine();
        co_return;
    }
    viderCorps();
    afficher(m_donnees);
    montrerCorps();
    // affichee means a body has just been built; chargementTermine also follows a failed load, but
    // not an overtaken one.
    emit affichee();
    emit chargementTermine();
}

// Works from m_donnees without loading anything, hence no chargementTermine.
void PageOrg::reconstruire()
{
    // Its colours were taken when the body was built. A page that keeps
    // entries being typed stays as it is: its next load takes the palette.
    if (!m_charge || !m_options.suivreSynchro)
        return;
    viderCorps();
    afficher(m_donnees);
    montrerCorps();
    emit affichee();
}

// The default for a page without data of its own: an empty function, which charger() tests before
// calling.
QCoro::Task<std::function<void()>> PageOrg::chargerPlus()
{
    co_return std::function<void()>();
}

void PageOrg::afficherEtat(const QString &texte, bool echec)
{
    montrerEtat(texte, echec);
}

// Empties the whole body, which is why charger() comes here only while no data has been loaded;
// later failures go over the page as a message.
void PageOrg::montrerEtat(const QString &texte, bool reessayer)
{
    viderCorps();
    auto *l = new QLabel(texte, contenu());
    l->setObjectName(QStringLiteral("etatPage"));
    l->setWordWrap(true);
    l->setAlignment(Qt::AlignCenter);
    corps()->addSpacing(32);
    corps()->addWidget(l);
    if (reessayer) {
        auto *b = new ui::BoutonTexte(QStringLiteral("Réessayer"), contenu());
        connect(b, &QPushButton::clicked, this, [this]() { recharger(); });
        corps()->addWidget(b, 0, Qt::AlignHCenter);
    }
    montrerCorps();
}

QCoro::Task<bool> PageOrg::agir(std::function<QCoro::Task<>()> action)
{
    auto t = pages::agir(this, std::move(action));
    co_return co_await std::move(t);
}

// The arguments are copied into the function because appelerPar runs it later. The false says this
// is no keyed request: a failure is always put within echec, whereas the overload taking a Demande
// lets an unknown outcome be told as such.
QCoro::Task<std::optional<Json>> PageOrg::appeler(
    QString procedure, Json parametres, int secondes, QString succes, QString echec)
{
    std::function<QCoro::Task<Json>()> appel = [procedure, parametres, secondes]() {
        return Local::appeler(procedure, parametres, secondes);
    };
    auto t = appelerPar(std::move(appel), std::move(succes), std::move(echec), false);
    std::optional<Json> r = co_await std::move(t);
    co_return r;
}

QCoro::Task<std::optional<Json>> PageOrg::appeler(
    requetes::Demande demande, Json parametres, int secondes, QString succes, QString echec)
{
    std::function<QCoro::Task<Json>()> appel = [demande, parametres, secondes]() {
        return requetes::appeler(demande, parametres, secondes);
    };
    auto t = appelerPar(std::move(appel), std::move(succes), std::move(echec), true);
    std::optional<Json> r = co_await std::move(t);
    co_return r;
}

QCoro::Task<std::optional<Json>> PageOrg::appelerPar(
    std::function<QCoro::Task<Json>()> appel, QString succes, QString echec, bool requete)
{
    QPointer<PageOrg> garde(this);
    auto t = appelerIssue(std::move(appel), std::move(succes), std::move(echec), requete);
    Issue issue = co_await std::move(t);
    // The refusal needs the page to be shown, but the answer is returned even when the page has
    // closed.
    if (garde && issue.refus)
        appli::msg(this, *issue.refus);
    co_return std::move(issue.reponse);
}

// For a caller that shows the refusal in its own place: it comes back in the Issue and no message
// is shown for it. A success is still said over the page.
QCoro::Task<PageOrg::Issue> PageOrg::appelerOuRefus(
    QString procedure, Json parametres, int secondes, QString succes, QString echec)
{
    std::function<QCoro::Task<Json>()> appel = [procedure, parametres, secondes]() {
        return Local::appeler(procedure, parametres, secondes);
    };
    auto t = appelerIssue(std::move(appel), std::move(succes), std::move(echec), false);
    co_return co_await std::move(t);
}

// The Issue carries either the answer or the refusal, never both. Once the call has gone through,
// a failed download of the copy does not turn it into a refusal.
QCoro::Task<PageOrg::Issue> PageOrg::appelerIssue(
    std::function<QCoro::Task<Json>()> appel, QString succes, QString echec, bool requete)
{
    QPointer<PageOrg> garde(this);
    // Read before the first wait: the page may close while the server answers.
    const QString id = orgId();
    Json reponse;
    try {
        auto t = appel();
        reponse = co_await std::move(t);
    } catch (...) {
        // A request left without answer is not said undone: its page says
        // it is pending.
        const std::exception_ptr e = std::current_exception();
        co_return Issue{.reponse = std::nullopt,
            .refus = requete && requetes::issueInconnue(e) ? horsligne::lisible(e) : horsligne::echecAppel(echec, e)};
    }
    if (garde && !succes.isEmpty())
        appli::msg(this, succes);
    // What the server changed shows once the copy is downloaded again.
    auto copie = telechargerOrg(id);
    co_await std::move(copie);
    if (garde)
        recharger();
    co_return Issue{.reponse = std::move(reponse), .refus = std::nullopt};
}

QCoro::Task<bool> PageOrg::empiler(Json operations, QString droit, QString succes, QString echec)
{
    if (!droit.isEmpty() && !equipe::verifierDroit(this, m_org, droit))
        co_return false;
    QPointer<PageOrg> garde(this);
    // The right was checked above, so an empty one is passed to avoid a second check.
    auto t = empilerOuRefus(std::move(operations), QString(), std::move(succes), std::move(echec));
    const std::optional<QString> refus = co_await std::move(t);
    if (garde && refus)
        appli::msg(this, *refus);
    // True means queued, not accepted: the server may still refuse the operation later.
    co_return !refus;
}

// Adds a band for each sentence about a refused operation on this row and returns their number, 0
// when there is none. The bands go at the end of the body as built so far, so the moment of the
// call decides where they appear.
int PageOrg::montrerRefusees(std::string_view colonne, const QString &id)
{
    const QStringList phrases = operations::refusNommant(
        Local::file(QStringLiteral("echecs")), orgId(), colonne, id, Local::utilisateurActuel());
    for (const QString &phrase : phrases) {
        auto *bandeau = new QLabel(Montant::insecable(phrase), contenu());
        bandeau->setObjectName(QStringLiteral("operationRefusee"));
        bandeau->setWordWrap(true);
        bandeau->setTextInteractionFlags(Qt::TextSelectableByMouse);
        bandeau->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px;")
                                   .arg(theme::bord().name(), theme::blanc().name()));
        corps()->addWidget(bandeau);
    }
    return int(phrases.size());
}

QCoro::Task<std::optional<QString>> PageOrg::empilerOuRefus(
    Json operations, QString droit, QString succes, QString echec)
{
    // A missing right is returned in its own words, without the echec frame, and nothing is
    // queued.
    if (!droit.isEmpty())
        if (std::optional<QString> refus = equipe::refusDroit(m_org, droit))
            co_return refus;
    QPointer<PageOrg> garde(this);
    try {
        // A lone operation becomes a list of one, since the queue is given a list in both cases.
        Json liste = operations.is_array() ? std::move(operations) : Json::array({std::move(operations)});
        auto t = Local::empilerPlusieurs(std::move(liste));
        co_await std::move(t);
    } catch (...) {
        co_return cadre(echec, horsligne::lisible(std::current_exception()));
    }
    // The operations are queued by now: a closed page loses only its message and its reload, and
    // the result is still a success.
    if (!garde)
        co_return std::nullopt;
    if (!succes.isEmpty())
        appli::msg(this, succes);
    // No download here, unlike after a server call: a queued operation shows from a plain reload.
    // If the change of the queue's count has already started a load, this one overtakes it through
    // m_generation.
    recharger();
    co_return std::nullopt;
}
