/*
 * Leads the user from "add members" to a form, a join-link page or an import review, as a chain of
 * coroutines that each wait for a dialog or a page. File and pasted list meet in preparer, which
 * reads on a pool thread while the window polls shared atomics, and then in _revoir, which shows
 * the outcome. The contacts choice only explains how to export and goes on to the file choice.
 * Widgets can disappear during any wait, so they are held in a QPointer and tested before they are
 * used again. The organisation and its data travel by value, which keeps them valid across the
 * suspensions.
 */
#include "organisations/ui/ajout_membres_ui.h"

#include "base/erreurs.h"
#include "base/theme.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "organisations/membreform.h"
#include "organisations/ui/membre_form.h"
#include "pages/registre.h"
#include "organisations/ui/revue_import_page.h"
#include "platform/ui/bureau.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/navigation.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QFutureWatcher>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <iterator>

namespace ajout_membres {
namespace {

// One row of the choice sheet. The code serves twice: it ends the button's object name and is the
// value ajouterDesMembres compares to pick a flow. The texts hold accents and are therefore read
// with fromUtf8.
struct Source
{
    const char *code;
    const char *titre;
    const char *detail;
};

// The order here is the order of the buttons, and a row's position plus one is the sheet's result.
// A row added here also needs its branch in ajouterDesMembres, otherwise choosing it does nothing.
constexpr Source kSources[] = {
    {"saisie", "Saisir un membre", "Fiche complète, un à un"},
    {"contacts", "Depuis les contacts du téléphone", "Sur ordinateur : passer par un fichier de contacts"},
    {"fichier", "Depuis un fichier de contacts", "Gmail / Google Contacts (.csv), vCard (.vcf), Excel (.xlsx)"},
    {"liste", "Coller une liste", "Une personne par ligne : nom, téléphone, e-mail"},
    {"lien", "Lien d'adhésion", "À envoyer par WhatsApp, SMS ou e-mail ; tu acceptes chaque demande"},
};

// Pushes page over the calling page and waits until it closes.
QCoro::Task<QVariant> ouvrir(QWidget *contexte, ui::Page *page)
{
    ui::Navigateur *nav = ui::Navigateur::de(contexte);
    // With no navigator nobody would take charge of the page, so it is deleted here and the caller
    // gets an invalid QVariant, as if nothing had been returned.
    if (!nav) {
        delete page;
        co_return QVariant();
    }
    auto t = nav->pousser(page);
    co_return co_await std::move(t);
}

// The choice sheet; the chosen source's code, empty when dismissed.
QCoro::Task<QString> choisirSource(QWidget *contexte)
{
    auto *feuille = new ui::FeuilleBas(contexte);
    feuille->setObjectName(QStringLiteral("feuilleSources"));
    // The sheet must outlive its closing until the wait below has resumed; it is then deleted by
    // hand with deleteLater.
    feuille->setAttribute(Qt::WA_DeleteOnClose, false);
    auto *titre = new QLabel(QStringLiteral("Ajouter des membres"), feuille);
    titre->setFont(ui::police(17.0 / 14.0, QFont::Bold));
    feuille->contenu()->addWidget(titre);
    int index = 0;
    for (const Source &s : kSources) {
        auto *b =
            new QPushButton(QString::fromUtf8(s.titre) + QLatin1Char('\n') + QString::fromUtf8(s.detail), feuille);
        b->setObjectName(QStringLiteral("source_") + QLatin1String(s.code));
        b->setFlat(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 10px 12px; border: none;"
                                        " border-left: 4px solid %1; border-radius: 8px; }"
                                        "QPushButton:hover, QPushButton:focus { background: %2; }")
                             .arg(ui::css(theme::pal.em), ui::css(theme::pal.couleurDoux)));
        // Results start at 1 because 0 is QDialog::Rejected, the value of a dismissed dialog.
        const int resultat = ++index;
        QObject::connect(b, &QPushButton::clicked, feuille, [feuille, resultat] { feuille->done(resultat); });
        feuille->contenu()->addWidget(b);
    }
    // The sheet may be destroyed with the calling page during the wait; the pointer then becomes
    // null and there is nothing left to delete.
    QPointer<ui::FeuilleBas> garde(feuille);
    auto attente = ui::attendre(feuille);
    const int r = co_await std::move(attente);
    if (garde)
        garde->deleteLater();
    // Anything outside 1 to the number of sources is a dismissal. Otherwise the result is brought
    // back to an index: 3 reads kSources[2], the code "fichier".
    if (r < 1 || r > int(std::size(kSources)))
        co_return QString();
    co_return QString::fromUtf8(kSources[r - 1].code);
}

// Shows a message and waits for its button; true only when it was accepted. The strings are taken
// by value because a coroutine that is suspended must own what it uses afterwards.
QCoro::Task<bool> notice(QWidget *contexte, QString titre, QString texte, QString nom)
{
    auto *d = new ui::DialogueSaisie(contexte, titre, texte, QStringLiteral("Compris"), QString());
    d->setObjectName(nom);
    QPointer<QDialog> garde(d);
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (garde)
        garde->deleteLater();
    co_return r == QDialog::Accepted;
}

QString texteContacts()
{
    return QStringLiteral(
        "Sur cet appareil, Nuvra ne peut pas lire directement le carnet d'adresses (ordinateur, navigateur sans accès aux "
        "contacts). Sur un téléphone Android : installe l'application Nuvra, ou ouvre Nuvra dans Chrome. Sinon, passe par "
        "un fichier :\n\n"
        "• Gmail / Google : https://contacts.google.com › Exporter › « Google CSV ».\n"
        "• iPhone : app Contacts › Listes › touche longuement une liste › Exporter (.vcf).\n"
        "• Android : app Contacts › Paramètres › Exporter (.vcf).");
}

// Shared by the reading thread and the window: how far it went, and
// whether the user stopped it.
struct EtatPreparation
{
    // Written by the reading thread and read by the window's timer, on a scale of 0 to 1000; the
    // flag below goes the other way. Both are atomic, so no lock is needed.
    std::atomic<int> milliemes{0};
    std::atomic<bool> interrompue{false};
};

// The dialog's result when the preparation ended (not a button).
constexpr int kPreparationFinie = 2;

// Starts the reading on the global thread pool and returns its future at once. The task keeps the
// promise and the shared state alive by itself, so it can finish after the dialog and the page are
// gone.
QFuture<std::shared_ptr<Preparation>> lancerPreparation(
    std::function<Lecture(const Suivi &)> lire, DonneesOrg donnees, bool aCocher, std::shared_ptr<EtatPreparation> etat)
{
    // A QPromise cannot be copied; behind a shared pointer it can be captured by a lambda that may
    // be copied.
    auto promesse = std::make_shared<QPromise<std::shared_ptr<Preparation>>>();
    QFuture<std::shared_ptr<Preparation>> futur = promesse->future();
    promesse->start();
    // Only values cross: the thread reads the file and the bundle's member
    // rows (shared, never changed), and hands back a result or a sentence.
    QThreadPool::globalInstance()->start(
        [promesse, lire = std::move(lire), donnees = std::move(donnees), aCocher, etat]() {
            auto r = std::make_shared<Preparation>();
            // Each call does two jobs: it publishes the progress and answers whether to go on. It
            // returns false from the moment the user has stopped the reading.
            const Suivi suivi = [etat](int m) {
                etat->milliemes.store(m);
                return !etat->interrompue.load();
            };
            try {
                Lecture l = lire(suivi);
                r->ecartees = l.ecartees;
                // The call to suivi(850) moves the bar forward and is also the last point where a
                // stop counts: after it the review is built to its end. With nobody found, or a
                // stop seen here, revue stays empty.
                if (!l.personnes.isEmpty() && suivi(850))
                    r->revue.emplace(std::move(l.personnes), donnees.membres(), aCocher);
                etat->milliemes.store(1000);
            } catch (const LectureInterrompue &) {
            } catch (...) {
                // An error becomes a sentence in the result instead of leaving the thread. An
                // interruption, caught above, leaves the result without a sentence since nobody
                // waits for it any more.
                r->erreur = horsligne::lisible(std::current_exception());
            }
            // Reached after success, interruption and error alike: the dialog in preparer closes
            // by itself only when this future finishes.
            promesse->addResult(std::move(r));
            promesse->finish();
        });
    return futur;
}

} // namespace

QCoro::Task<std::shared_ptr<Preparation>> preparer(
    QWidget *contexte, QString titre, std::function<Lecture(const Suivi &)> lire, DonneesOrg donnees, bool aCocher)
{
    // The reading starts before the dialog is built; this pointer tells, after the wait, whether
    // the page that asked for it still exists.
    QPointer<QWidget> garde(contexte);
    auto etat = std::make_shared<EtatPreparation>();
    const QFuture<std::shared_ptr<Preparation>> futur =
        lancerPreparation(std::move(lire), std::move(donnees), aCocher, etat);

    auto *d = new ui::DialogueSaisie(contexte, titre, QStringLiteral("Lecture du contenu et recherche des doublons…"),
        QStringLiteral("Annuler"), QString());
    d->setObjectName(QStringLiteral("dialogueLecture"));
    auto *barre = new QProgressBar(d);
    barre->setObjectName(QStringLiteral("progression"));
    barre->setRange(0, 1000);
    barre->setTextVisible(false);
    barre->setAccessibleName(QStringLiteral("Avancement de la lecture"));
    d->corps()->addWidget(barre);
    auto *suivi = new QTimer(d);
    // The thread never touches the bar: the window looks at the shared counter every 50 ms. The
    // timer is a child of the dialog and stops with it.
    suivi->setInterval(50);
    QObject::connect(suivi, &QTimer::timeout, barre, [barre, etat] { barre->setValue(etat->milliemes.load()); });
    suivi->start();
    auto *veille = new QFutureWatcher<std::shared_ptr<Preparation>>(d);
    // Connected before setFuture, so the signal is not missed even when the reading has already
    // ended. The value 2 differs from Rejected (0) and Accepted (1), which lets the code below
    // tell the end of the work from a button.
    QObject::connect(veille, &QFutureWatcherBase::finished, d, [d] { d->done(kPreparationFinie); });
    veille->setFuture(futur);

    QPointer<QDialog> gd(d);
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (gd)
        gd->deleteLater();
    if (r != kPreparationFinie) {
        // "Annuler", Escape, or the dialog gone with the page: the thread
        // stops at its next step, and its result goes nowhere.
        etat->interrompue.store(true);
        co_return std::shared_ptr<Preparation>();
    }
    if (!garde)
        co_return std::shared_ptr<Preparation>();
    // The watcher has reported the end, so result() returns without blocking the window.
    co_return futur.result();
}

QCoro::Task<bool> placeDisponible(QWidget *contexte, Json org, DonneesOrg donnees)
{
    // Only a known count of exactly 0 stops the flow; an absent value lets it go on.
    const std::optional<qint64> libres = placesLibres(org, donnees.cles());
    if (libres && *libres == 0) {
        auto t = _limiteAtteinte(contexte, std::move(org), std::move(donnees));
        co_await std::move(t);
        co_return false;
    }
    co_return true;
}

// Runs the steps in order: capacity check, choice of the source, then the flow of that source. The
// page is tested after each of the first two waits, because the next step opens something over it.
QCoro::Task<> ajouterDesMembres(QWidget *contexte, Json org, DonneesOrg donnees)
{
    QPointer<QWidget> garde(contexte);
    auto place = placeDisponible(contexte, org, donnees);
    if (!co_await std::move(place) || !garde)
        co_return;
    auto choix = choisirSource(contexte);
    const QString code = co_await std::move(choix);
    if (!garde || code.isEmpty())
        co_return;
    if (code == QLatin1String("saisie")) {
        // The number given to the form is worked out from the members of the bundle passed in, not
        // from a new read.
        const qint64 numero = prochainNumero(donnees.membres());
        auto *form = new MembreForm(json::texte(org, "id"), numero, Json(), membreform::requisDe(donnees.cfg()));
        auto t = ouvrir(contexte, form);
        co_await std::move(t);
    } else if (code == QLatin1String("contacts")) {
        auto t = _depuisContacts(contexte, org, donnees);
        co_await std::move(t);
    } else if (code == QLatin1String("fichier")) {
        auto t = _depuisFichier(contexte, org, donnees);
        co_await std::move(t);
    } else if (code == QLatin1String("liste")) {
        auto t = _depuisListe(contexte, org, donnees);
        co_await std::move(t);
    } else if (code == QLatin1String("lien")) {
        // The page is created by name through the registry, so the name must match the one it is
        // registered under.
        auto t = ouvrir(
            contexte, registre::creer(QStringLiteral("LienAdhesionPage"), org, QStringLiteral("Lien d'adhésion")));
        co_await std::move(t);
    }
}

QCoro::Task<> _limiteAtteinte(QWidget *contexte, Json org, DonneesOrg donnees)
{
    auto t = notice(contexte, titreLimite(), texteLimite(org, donnees.cles()), QStringLiteral("dialogueLimite"));
    co_await std::move(t);
}

// Explains why the address book cannot be read here and how to export it; accepting leads to the
// same file choice as "fichier", and any other answer ends the flow.
QCoro::Task<> _depuisContacts(QWidget *contexte, Json org, DonneesOrg donnees)
{
    QPointer<QWidget> garde(contexte);
    auto *d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Contacts du téléphone"), texteContacts(), QStringLiteral("Choisir le fichier"));
    d->setObjectName(QStringLiteral("dialogueContacts"));
    QPointer<QDialog> gd(d);
    auto attente = ui::attendre(d);
    const int r = co_await std::move(attente);
    if (gd)
        gd->deleteLater();
    if (!garde || r != QDialog::Accepted)
        co_return;
    auto t = _depuisFichier(contexte, std::move(org), std::move(donnees));
    co_await std::move(t);
}

QCoro::Task<> _depuisFichier(QWidget *contexte, Json org, DonneesOrg donnees)
{
    QPointer<QWidget> garde(contexte);
    // A list is kept with documents more often than with pictures.
    QFileDialog *dialogue = ui::dialogueFichier(contexte, QStringLiteral("Importer une liste de membres"),
        filtreFichiers(),
        ui::dossierExistant({QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)}, QDir::homePath()),
        false);
    dialogue->setObjectName(QStringLiteral("choixFichier"));
    dialogue->setLabelText(QFileDialog::Accept, QStringLiteral("Importer"));
    QPointer<QFileDialog> gd(dialogue);
    auto attente = ui::attendre(dialogue);
    const int r = co_await std::move(attente);
    // The path is read while the dialog still exists, before deleteLater. It stays empty when the
    // dialog was refused, has disappeared or holds no selection, and the flow then ends without a
    // message.
    QString chemin;
    if (gd) {
        if (r == QDialog::Accepted)
            chemin = gd->selectedFiles().value(0);
        gd->deleteLater();
    }
    if (!garde || chemin.isEmpty())
        co_return;
    auto t = depuisChemin(contexte, std::move(org), std::move(donnees), chemin);
    co_await std::move(t);
}

QCoro::Task<> depuisChemin(QWidget *contexte, Json org, DonneesOrg donnees, QString chemin)
{
    QPointer<QWidget> garde(contexte);
    const QString nom = QFileInfo(chemin).fileName();
    // The path is captured by value because the lambda runs on another thread. The data is copied
    // here and not moved, since the review needs it afterwards.
    auto preparation = preparer(
        contexte, QStringLiteral("Lecture de « %1 »").arg(nom),
        [chemin](const Suivi &suivi) { return lireFichier(chemin, suivi); }, donnees);
    std::shared_ptr<Preparation> p = co_await std::move(preparation);
    // A null result means that the reading was stopped; a failed reading gives a result with its
    // sentence, which _revoir shows.
    if (!garde || !p)
        co_return;
    auto t = _revoir(contexte, std::move(org), std::move(donnees), std::move(p), sourceFichier(nom));
    co_await std::move(t);
}

// Shows an editable list, reads it with the same preparation as a file, then opens the review. The
// dialog opens with the initial text, which the user can still change.
QCoro::Task<> _depuisListe(QWidget *contexte, Json org, DonneesOrg donnees, QString initial)
{
    QPointer<QWidget> garde(contexte);
    auto *d = new ui::DialogueSaisie(
        contexte, QStringLiteral("Coller une liste"), QString(), QStringLiteral("Lire la liste"));
    d->setObjectName(QStringLiteral("dialogueListe"));
    d->setMinimumWidth(560);
    auto *aide = new QLabel(QStringLiteral("Une personne par ligne, dans n'importe quel ordre. Exemples :\n"
                                           "1. Amani Furaha 0812 345 678\n"
                                           "Béatrice Kahindo ; +243 990 001 122 ; beatrice@exemple.org"),
        d);
    aide->setFont(ui::police(12.0 / 14.0));
    ui::teinter(aide, theme::pal.gris);
    d->corps()->addWidget(aide);
    // sans borne : une liste collée, lue membre par membre et revue avant tout ajout
    auto *champ = new QPlainTextEdit(d);
    champ->setObjectName(QStringLiteral("champListe"));
    champ->setPlaceholderText(QStringLiteral("Colle ou écris la liste ici"));
    champ->setTabChangesFocus(true);
    // The height follows the font: at least six lines and at most twelve, with 16 pixels added for
    // the edges.
    const int ligne = champ->fontMetrics().lineSpacing();
    champ->setMinimumHeight(ligne * 6 + 16);
    champ->setMaximumHeight(ligne * 12 + 16);
    champ->setPlainText(initial);
    d->corps()->addWidget(champ);
    auto *coller = new ui::BoutonTexte(QStringLiteral("Coller"), d);
    coller->setObjectName(QStringLiteral("boutonColler"));
    QObject::connect(coller, &QPushButton::clicked, champ, [champ] {
        // The helper combines the text already typed with the clipboard. As setPlainText puts the
        // cursor back at the start, it is moved to the end so that typing continues after the
        // pasted lines.
        champ->setPlainText(ajout_membres::coller(champ->toPlainText(), QGuiApplication::clipboard()->text()));
        champ->moveCursor(QTextCursor::End);
    });
    d->corps()->addWidget(coller, 0, Qt::AlignRight);
    // Read as the dialog closes, while it is open.
    auto geste = ui::tenirOuvert(d, [champ]() { return ui::valeurLue(champ->toPlainText()); });
    const std::optional<QString> lu = co_await std::move(geste);
    // A dialog closed without an answer and a blank text end the same way, with nothing to read.
    const QString texte = lu.value_or(QString());
    if (!garde || texte.trimmed().isEmpty())
        co_return;
    // lireTexteColle receives no progress callback, so the bar stays at 0 until the text is read,
    // and a stop takes effect only at the check that follows.
    auto preparation = preparer(
        contexte, QStringLiteral("Lecture de la liste"), [texte](const Suivi &) { return lireTexteColle(texte); },
        donnees);
    std::shared_ptr<Preparation> p = co_await std::move(preparation);
    if (!garde || !p)
        co_return;
    auto t = _revoir(contexte, std::move(org), std::move(donnees), std::move(p), sourceListe());
    co_await std::move(t);
}

QCoro::Task<> _revoir(
    QWidget *contexte, Json org, DonneesOrg donnees, std::shared_ptr<Preparation> preparation, QString source)
{
    // The error is tested first because a failed reading also has no review; in the other order
    // the user would be told that nobody was found instead of the reason.
    if (!preparation->erreur.isEmpty()) {
        appli::msg(contexte, preparation->erreur);
        co_return;
    }
    if (!preparation->revue) {
        appli::msg(contexte, messageAucun(source));
        co_return;
    }
    // The review is moved out of the shared result, which must not be used for a second page.
    // ouvrir then takes charge of the new page, even when it cannot show it.
    auto *page = new RevueImportPage(
        std::move(org), std::move(donnees), std::move(*preparation->revue), preparation->ecartees, std::move(source));
    auto t = ouvrir(contexte, page);
    co_await std::move(t);
}

} // namespace ajout_membres
