#pragma once
// The base of every page over one organisation. It loads the organisation's
// data (and its currencies when asked) with the page guard and a generation
// counter (the latest load wins), shows the loading, offline and error states
// in its body, reloads when a sync run changes the data, then calls
// afficher() with the data. The subclass only lays out what it shows:
//
//     class MaPage : public PageOrg {
//     public:
//         explicit MaPage(Json org) : PageOrg(std::move(org), "Titre") {}
//     protected:
//         void afficher(const DonneesOrg &d) override
//         {
//             for (const Json &m : d.membres())
//                 corps()->addWidget(new QLabel(json::texte(m, "nom_complet")));
//         }
//     };
//
// Actions go through agir() (a failure becomes the French message),
// empiler() (right check, queue, message) and appeler() (a call the server
// decides, then the organisation's copy downloaded again). The refresh
// button and F5 download the organisation's copy again, then reload; a page
// that downloads more overrides telecharger(). A page over a view the server
// computes derives from PageVueServeur (pages/vue_serveur.h).

#include "core/donnees_org.h"
#include "base/json.h"
#include "core/requetes.h"
#include "engine/devises.h"
#include "pages/agir.h"
#include "platform/ui/page_defilante.h"

#include <QPointer>

#include <exception>
#include <functional>
#include <optional>

class QLabel;
class QToolButton;

class PageOrg : public ui::PageDefilante
{
    Q_OBJECT
public:
    struct Options
    {
        bool devises = false; // load the currencies too
        bool suivreSynchro = true; // reload after each sync run
        bool bandeauSync = true; // the pending/refused band under the bar
        bool actualisation = true; // refresh button and F5
        bool direEchecActualisation = false; // F5 says a failed download (the page still reloads)
        int largeurMax = 1200;
    };

    PageOrg(Json org, const QString &titre, QWidget *parent = nullptr);
    PageOrg(Json org, const QString &titre, Options options, QWidget *parent = nullptr);

    const Json &org() const { return m_org; }
    QString orgId() const;
    // The data of the last load (empty before the first one ends).
    const DonneesOrg &donnees() const { return m_donnees; }
    // The currencies (loaded only with Options::devises; empty when they
    // could not be loaded, which does not stop the page).
    const InfoDevises &devises() const { return m_devises; }
    bool devisesChargees() const { return m_devisesChargees; }
    bool estCharge() const { return m_charge; }
    // The French sentence of the last failed load, empty after a success.
    QString erreur() const { return m_erreur; }

    // Starts a load; the previous one, if still running, is ignored when it
    // ends.
    void recharger();
    // A new palette: a page that follows the sync runs (it holds nothing
    // being typed) builds its body again from the data it holds.
    void reconstruire() override;
    // What the refresh button and F5 do: telecharger(), then a load. Out of
    // reach the stored copy shows, as on any load.
    QCoro::Task<> rafraichir();

signals:
    // After each afficher().
    void affichee();
    // When a load ends, shown or failed (the latest load only).
    void chargementTermine();

protected:
    virtual void afficher(const DonneesOrg &donnees) = 0;
    // Shows "Chargement…" (echec false) or the sentence of a failed first
    // load (echec true) in the body; a page that stays usable without its
    // data (the hub) shows its own content instead.
    virtual void afficherEtat(const QString &texte, bool echec);
    // What the page loads beside the organisation's data (rows the server
    // keeps apart, with their copy): awaited before the data under the same
    // guard and generation, its failure fails the load. It gives what keeps
    // its result, called only when this load is the latest, before
    // afficher(). None by default.
    virtual QCoro::Task<std::function<void()>> chargerPlus();
    // What a refresh downloads before the load: the currency copy when the
    // page shows money (its own freshness would keep a rate just set
    // elsewhere out of sight; its failure is ignored), then the
    // organisation's copy. Throws when the organisation's copy could not be
    // downloaded. A page that downloads more overrides it, calling it first.
    virtual QCoro::Task<> telecharger();
    // Downloads the organisation's copy again, then reloads: out of reach
    // the stored copy shows (the next sync run downloads it).
    QCoro::Task<> telechargerPuisRecharger();
    // The refresh button (null with Options::actualisation off).
    QToolButton *boutonActualiser() const { return m_boutonActualiser; }

    // A read the page makes beside its loads (a server view, rows kept
    // apart): nouvelleLecture() when it starts, lectureCourante() when it
    // ends; only the latest one started counts.
    int nouvelleLecture() { return ++m_generationLectures; }
    bool lectureCourante(int lecture) const { return lecture == m_generationLectures; }

    // Says in the body, one band each, the signed-in user's refused
    // operations of this organisation that name the thing the page shows (a
    // row or the operation holding id under colonne: "credit_id" on a
    // loan's page): a gesture the server refused is said where the person
    // looks, not only among the refused operations. Gives how many.
    int montrerRefusees(std::string_view colonne, const QString &id);

    // Runs the action; a failure shows its French sentence over the page.
    QCoro::Task<bool> agir(std::function<QCoro::Task<>()> action);
    // The same for an action that gives a value: the value, or nothing after
    // the failure's sentence.
    template<typename T> QCoro::Task<std::optional<T>> agirPour(std::function<QCoro::Task<T>()> action);
    // Checks the right (when given), queues the operation (a map) or every
    // operation of one gesture (a list, in its order: a payment's proof
    // ahead of its movement) in one write of the store, all of them or none,
    // shows succes when given and reloads. False when refused or when the
    // queue failed. echec, when given, frames the failure's sentence
    // ("… : %1").
    QCoro::Task<bool> empiler(Json operations, QString droit = {}, QString succes = {}, QString echec = {});
    // The same for a gesture made from a dialog (ui::DialogueSaisie::action):
    // a refusal (the right, a rule of the queue) is given back as its
    // sentence, for the dialog to say it where what was typed stays, and
    // not shown over the page; nothing once queued (succes shown, reload).
    QCoro::Task<std::optional<QString>> empilerOuRefus(
        Json operations, QString droit = {}, QString succes = {}, QString echec = {});
    // Calls a procedure the server decides (never queued). On success shows
    // succes when given, downloads the organisation's copy again (its
    // failure is left to the next sync) and reloads; gives the answer. On
    // failure shows the French sentence and gives nothing.
    QCoro::Task<std::optional<Json>> appeler(
        QString procedure, Json parametres, int secondes = 10, QString succes = {}, QString echec = {});
    // The same for one request of the person (requetes::nouvelle, or the
    // pending one sent again with its key): with no answer it stays
    // pending, for the page to say so and offer to send it again.
    QCoro::Task<std::optional<Json>> appeler(
        requetes::Demande demande, Json parametres, int secondes = 10, QString succes = {}, QString echec = {});

    // The same for a gesture made from a dialog: the answer, or the
    // refusal's sentence (the server's, or the network's) given back for
    // the dialog to say, nothing shown over the page.
    struct Issue
    {
        std::optional<Json> reponse;
        std::optional<QString> refus;
    };
    QCoro::Task<Issue> appelerOuRefus(
        QString procedure, Json parametres, int secondes = 10, QString succes = {}, QString echec = {});

private:
    // requete: the call is one of the person's requests (an unknown outcome
    // is said without the failure's frame).
    QCoro::Task<std::optional<Json>> appelerPar(
        std::function<QCoro::Task<Json>()> appel, QString succes, QString echec, bool requete);
    // appelerPar's call; a failure is given back as its sentence.
    QCoro::Task<Issue> appelerIssue(
        std::function<QCoro::Task<Json>()> appel, QString succes, QString echec, bool requete);
    QCoro::Task<> charger();
    void montrerEtat(const QString &texte, bool reessayer);

    Json m_org;
    Options m_options;
    DonneesOrg m_donnees;
    InfoDevises m_devises;
    bool m_devisesChargees = false;
    bool m_charge = false;
    bool m_demande = false;
    int m_generation = 0;
    int m_generationLectures = 0;
    QToolButton *m_boutonActualiser = nullptr;
    QString m_erreur;
};

template<typename T> QCoro::Task<std::optional<T>> PageOrg::agirPour(std::function<QCoro::Task<T>()> action)
{
    return pages::agirPour<T>(this, std::move(action));
}
