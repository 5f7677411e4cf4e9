#include "pages/vue_serveur.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "platform/ui/controles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

PageVueServeur::PageVueServeur(Json org, const QString &titre, QString procedure, Json parametres, Options options,
                               QWidget *parent)
    : PageOrg(std::move(org), titre, options, parent), m_procedure(std::move(procedure)), m_parametres(std::move(parametres))
{
}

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
    const int generation = ++m_generationVue;
    // One kept answer per procedure and organisation.
    const QString cle = m_procedure + QLatin1Char('_') + orgId();
    Json vue;
    QString erreur;
    try {
        auto appel = Local::vueServeur(cle, m_procedure, m_parametres);
        vue = co_await std::move(appel);
    } catch (...) {
        erreur = horsligne::lisible(std::current_exception());
    }
    if (!garde || generation != m_generationVue)
        co_return;
    if (!erreur.isEmpty()) {
        afficherEtat(erreur, true);
        co_return;
    }
    m_horsLigne = vue.is_object() && json::booleen(vue, "_hors_ligne");
    if (vue.is_object())
        vue.erase("_hors_ligne");
    m_vue = std::move(vue);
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
