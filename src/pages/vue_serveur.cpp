#include "pages/vue_serveur.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "platform/ui/controles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {

// One kept answer per procedure and organisation.
PageVueServeur::Lecture lectureProcedure(const Json &org, QString procedure, Json parametres)
{
    const QString cle = QStringLiteral("vue_") + procedure + QLatin1Char('_') + json::texte(org, "id");
    return PageVueServeur::Lecture{.cle = cle, .procedure = std::move(procedure), .parametres = std::move(parametres)};
}

} // namespace

PageVueServeur::PageVueServeur(
    Json org, const QString &titre, QString procedure, Json parametres, Options options, QWidget *parent)
    : PageVueServeur(org, titre, lectureProcedure(org, std::move(procedure), std::move(parametres)), options, parent)
{}

PageVueServeur::PageVueServeur(Json org, const QString &titre, Lecture lecture, Options options, QWidget *parent)
    : PageOrg(std::move(org), titre, options, parent), m_lecture(std::move(lecture))
{}

void PageVueServeur::afficher(const DonneesOrg &)
{
    auto *l = new QLabel(QStringLiteral("Chargement…"), contenu());
    l->setObjectName(QStringLiteral("etatPage"));
    l->setAlignment(Qt::AlignCenter);
    corps()->addSpacing(32);
    corps()->addWidget(l);
    chargerVue();
}

QCoro::Task<> PageVueServeur::chargerVue()
{
    QPointer<PageVueServeur> garde(this);
    const int lecture = nouvelleLecture();
    const bool lignes = static_cast<bool>(m_lecture.requete);
    Json vue;
    QString erreur;
    try {
        Local::Vue v{.cle = m_lecture.cle,
            .procedure = m_lecture.procedure,
            .parametres = m_lecture.parametres,
            .requete = m_lecture.requete,
            .secondes = m_lecture.secondes};
        if (lignes) {
            // Rows are kept within a map: only a map carries the offline mark.
            v.forme = [](const Json &r) { return Json{{"lignes", Local::liste(r)}}; };
            v.copieCarte = true;
        }
        auto appel = Local::vueServeur(std::move(v));
        vue = co_await std::move(appel);
    } catch (...) {
        erreur = horsligne::lisible(std::current_exception());
    }
    if (!garde || !lectureCourante(lecture))
        co_return;
    if (!erreur.isEmpty()) {
        afficherEtat(
            m_lecture.phraseEchec.isEmpty() ? erreur : erreur + QLatin1Char('\n') + m_lecture.phraseEchec, true);
        co_return;
    }
    m_horsLigne = vue.is_object() && json::booleen(vue, "_hors_ligne");
    if (vue.is_object())
        vue.erase("_hors_ligne");
    m_vue = lignes ? Local::liste(json::champ(vue, "lignes")) : std::move(vue);
    viderCorps();
    if (m_horsLigne) {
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
    afficherVue(donnees(), m_vue);
    montrerCorps();
    emit vueAffichee();
}
