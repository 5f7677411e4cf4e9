/*
 * Reads a view from the server once the organisation's data are loaded, and builds the page body
 * from it. afficher() puts up a waiting line and starts chargerVue(), which reads directly or
 * through the kept copy, then passes the result to afficherVue() or the failure's sentence to
 * afficherEchecVue(). Each read takes a number, so an older one that ends late drops its result.
 * m_enChargement must be raised before anyone waits: attendreLecture() returns only once
 * terminer() has lowered it.
 */
#include "pages/vue_serveur.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "platform/ui/attente.h"
#include "platform/ui/controles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One kept answer per procedure and organisation.
PageVueServeur::Lecture lectureProcedure(const Json &org, QString procedure, Json parametres)
{
    // Built before procedure is moved from: ma_procedure for the id 42 gives vue_ma_procedure_42.
    // The parameters are not in the key, so views that differ by them alone need a Lecture with a
    // cle of their own.
    const QString cle = QStringLiteral("vue_") + procedure + QLatin1Char('_') + json::texte(org, "id");
    return PageVueServeur::Lecture{.cle = cle, .procedure = std::move(procedure), .parametres = std::move(parametres)};
}

} // namespace

// org is copied rather than moved, since lectureProcedure() reads it in the same argument list,
// whose order of evaluation is not fixed.
PageVueServeur::PageVueServeur(
    Json org, const QString &titre, QString procedure, Json parametres, Options options, QWidget *parent)
    : PageVueServeur(org, titre, lectureProcedure(org, std::move(procedure), std::move(parametres)), options, parent)
{}

PageVueServeur::PageVueServeur(Json org, const QString &titre, Lecture lecture, Options options, QWidget *parent)
    : PageOrg(std::move(org), titre, options, parent), m_lecture(std::move(lecture))
{
    // The organisation's data could not be loaded: no view is read after it.
    connect(this, &PageOrg::chargementTermine, this, [this]() {
        // m_enChargement starts true and chargerVue() will not run to lower it, so without this a
        // waiter would never resume.
        if (!erreur().isEmpty())
            terminer();
    });
}

QCoro::Task<> PageVueServeur::telecharger()
{
    QPointer<PageVueServeur> garde(this);
    std::exception_ptr echec;
    try {
        auto t = PageOrg::telecharger();
        co_await std::move(t);
    } catch (...) {
        echec = std::current_exception();
    }
    // Reached after a failure too, hence the exception held until the end. The guard lives in the
    // coroutine's frame, so it can be tested even when the page was destroyed during the wait.
    if (garde) {
        nouvelleLecture();
        m_enChargement = true;
    }
    if (echec)
        std::rethrow_exception(echec);
}

QCoro::Task<> PageVueServeur::actualiser()
{
    QPointer<PageVueServeur> garde(this);
    // rafraichir() starts the load right after telecharger(), which marked
    // the read to wait for.
    auto t = rafraichir();
    co_await std::move(t);
    if (!garde)
        co_return;
    auto attente = attendreLecture();
    co_await std::move(attente);
}

QCoro::Task<> PageVueServeur::relire()
{
    // Outdates a read begun before the write, whose answer could lack it. This is a plain
    // function, so the flag is up before recharger() runs.
    nouvelleLecture();
    m_enChargement = true;
    recharger();
    return attendreLecture();
}

QCoro::Task<> PageVueServeur::attendreLecture()
{
    QPointer<PageVueServeur> garde(this);
    // Checked again after each signal, because another read may have begun before this coroutine
    // resumes.
    while (garde && m_enChargement) {
        auto fin = ui::detail::attendreFin(this, &PageVueServeur::lectureTerminee);
        co_await std::move(fin);
    }
}

void PageVueServeur::terminer()
{
    // Lowered before the signal, or a waiter resumed by it would find the flag still up and wait
    // again.
    m_enChargement = false;
    emit lectureTerminee();
}

void PageVueServeur::afficherNoteHorsLigne()
{
    auto *note = new QWidget(contenu());
    note->setObjectName(QStringLiteral("copieHorsLigne"));
    auto *rang = new QHBoxLayout(note);
    rang->setContentsMargins(0, 0, 0, 0);
    auto *icone = new QLabel(note);
    icone->setPixmap(ui::imageIcone(QStringLiteral("cloud_off"), theme::gris(), 18));
    rang->addWidget(icone);
    auto *texte = new QLabel(QStringLiteral("copie hors ligne"), note);
    texte->setProperty("role", QStringLiteral("note"));
    rang->addWidget(texte, 1);
    corps()->addWidget(note);
}

void PageVueServeur::afficherEchecVue(const QString &erreur)
{
    afficherEtat(m_lecture.phraseEchec.isEmpty() ? erreur : erreur + QLatin1Char('\n') + m_lecture.phraseEchec, true);
}

void PageVueServeur::afficher(const DonneesOrg &)
{
    auto *l = new QLabel(QStringLiteral("Chargement…"), contenu());
    l->setObjectName(QStringLiteral("etatPage"));
    l->setAlignment(Qt::AlignCenter);
    corps()->addSpacing(32);
    corps()->addWidget(l);
    // The task is not awaited: chargerVue() catches the read's failures itself and reports its end
    // through terminer().
    chargerVue();
}

void PageVueServeur::redessinerVue()
{
    if (m_enChargement || m_vue.is_null())
        return;
    viderCorps();
    if (m_horsLigne)
        afficherNoteHorsLigne();
    afficherVue(donnees(), m_vue);
    montrerCorps();
    emit vueAffichee();
}

QCoro::Task<> PageVueServeur::chargerVue()
{
    QPointer<PageVueServeur> garde(this);
    const int lecture = nouvelleLecture();
    m_enChargement = true;
    const bool lignes = m_lecture.requete && !m_lecture.carte;
    // Captures copies only, so it does not depend on the page still existing. Rows [a, b] become
    // {"lignes": [a, b]}, which is unwrapped again once the read has ended.
    const auto forme = [lignes, f = m_lecture.forme](const Json &r) {
        if (!lignes)
            return f ? f(r) : r;
        return Json{{"lignes", f ? f(Local::liste(r)) : Local::liste(r)}};
    };
    Json vue;
    QString erreur;
    try {
        if (m_lecture.cle.isEmpty()) {
            // Nothing kept: the answer or the failure, as it comes.
            if (m_lecture.requete) {
                auto t = Local::net<Json>(m_lecture.requete, m_lecture.secondes);
                vue = forme(co_await std::move(t));
            } else {
                auto t = Local::appeler(m_lecture.procedure, m_lecture.parametres, m_lecture.secondes);
                vue = forme(co_await std::move(t));
            }
        } else {
            Local::Vue v{.cle = m_lecture.cle,
                .procedure = m_lecture.procedure,
                .parametres = m_lecture.parametres,
                .requete = m_lecture.requete,
                .secondes = m_lecture.secondes};
            v.forme = forme;
            // Rows are kept within a map: only a map carries the offline mark.
            v.copieCarte = lignes || m_lecture.carte;
            auto appel = Local::vueServeur(std::move(v));
            vue = co_await std::move(appel);
        }
    } catch (...) {
        erreur = horsligne::lisible(std::current_exception());
    }
    // An outdated read leaves the body and m_enChargement alone, since the newer one will settle
    // both.
    if (!garde || !lectureCourante(lecture))
        co_return;
    viderCorps();
    if (!erreur.isEmpty()) {
        // Nothing shown stands for the view any more.
        m_vue = Json();
        m_horsLigne = false;
        afficherEchecVue(erreur);
        montrerCorps();
        terminer();
        co_return;
    }
    m_horsLigne = vue.is_object() && json::booleen(vue, "_hors_ligne");
    if (vue.is_object())
        vue.erase("_hors_ligne");
    // Stored before afficherVue(), so vue() and horsLigne() already describe this answer when the
    // page builds its body.
    m_vue = lignes ? Local::liste(json::champ(vue, "lignes")) : std::move(vue);
    if (m_horsLigne)
        afficherNoteHorsLigne();
    afficherVue(donnees(), m_vue);
    montrerCorps();
    emit vueAffichee();
    terminer();
}
