/*
 * Builds the page shown before a meeting is validated, from the points and grave alerts given to
 * the constructor. The sections are added to the scrolling body in reading order, then comes the
 * fixed bar, then the shortcuts, which need the validate button made with that bar. What the user
 * enters stays in the widgets and in m_prochaine until resultat() gathers it at the moment of
 * validating. The page closes with that map as text, and lire turns the text back into a map.
 */
#include "meetings/ui/controle_fin_reunion.h"

#include "base/theme.h"
#include "engine/credits.h"
#include "meetings/ui/reunion_choix.h"
#include "platform/ui/controles.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

using reunion_ui::separateur;

QWidget *ligneIcone(const QString &nomIcone, const QColor &couleurIcone, const QString &texte,
    const QColor &couleurTexte, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    auto *icone = new QLabel(w);
    icone->setPixmap(ui::imageIcone(nomIcone, couleurIcone, 18));
    // Held at the top so that the icon stays beside the first line when the text wraps over
    // several.
    l->addWidget(icone, 0, Qt::AlignTop);
    auto *t = new QLabel(texte, w);
    t->setWordWrap(true);
    ui::teinter(t, couleurTexte);
    l->addWidget(t, 1);
    return w;
}

} // namespace

// The lists are moved into the members, so the body and the section methods must read m_points and
// m_graves, not the parameters.
ControleFinReunion::ControleFinReunion(
    QList<PointControle> points, QList<AlerteReunion> graves, QDate dateReunion, QWidget *parent)
    : ui::PageDefilante(QStringLiteral("Avant de valider la réunion"), parent, 760), m_points(std::move(points)),
      m_graves(std::move(graves)), m_date(dateReunion)
{
    setObjectName(QStringLiteral("controleFinReunion"));
    auto *titre = new QLabel(QStringLiteral("Contrôle de fin de réunion"), contenu());
    titre->setFont(ui::police(18.0 / 14.0, QFont::Bold));
    ui::teinter(titre, theme::em());
    corps()->addWidget(titre);
    auto *sous =
        new QLabel(QStringLiteral("Vérifie que tout ce qui était prévu pendant la réunion a été fait."), contenu());
    sous->setWordWrap(true);
    ui::teinter(sous, theme::gris());
    corps()->addWidget(sous);

    pointsControle();
    alertesGraves();
    prochaineReunion();
    boutonsDuBas();
    raccourcisClavier();
    // Possible only now: m_valider is null until boutonsDuBas() has run. With the focus here, the
    // space bar validates without a walk through the page.
    m_valider->setDefault(true);
    m_valider->setFocus();
}

void ControleFinReunion::pointsControle()
{
    for (const PointControle &p : m_points) {
        // ok is tested before rappel, so a point with both set counts as done. Only a point with
        // neither is drawn as open, its text in the same colour as its icon. The object names
        // below are chosen in the same order and must stay in step.
        QWidget *l = p.ok
            ? ligneIcone(QStringLiteral("check_circle"), theme::em(), p.libelle, theme::texte(), contenu())
            : p.rappel
            ? ligneIcone(QStringLiteral("flag"), theme::couleurAttention(), p.libelle, theme::texte(), contenu())
            : ligneIcone(QStringLiteral("cancel"), theme::bord(), p.libelle, theme::bord(), contenu());
        l->setObjectName(p.ok ? QStringLiteral("pointFait")
                : p.rappel    ? QStringLiteral("pointRappel")
                              : QStringLiteral("pointOuvert"));
        corps()->addWidget(l);
    }
}

void ControleFinReunion::alertesGraves()
{
    // Without grave alerts there is no box to tick either: m_vues stays null, which resultat()
    // allows for.
    if (m_graves.isEmpty())
        return;
    corps()->addWidget(separateur(contenu()));
    auto *n = new QLabel(QString::number(m_graves.size()) + QStringLiteral(" alerte(s) grave(s) en cours"), contenu());
    n->setFont(ui::police(1.0, QFont::Bold));
    ui::teinter(n, theme::bord());
    corps()->addWidget(n);
    // The heading counts all the alerts, but at most gravesListees of them are spelled out.
    // suiteGraves gets the full count and supplies the line that follows the list, if there is
    // one.
    for (int i = 0; i < m_graves.size() && i < controle::gravesListees; ++i) {
        QWidget *l =
            ligneIcone(QStringLiteral("warning"), theme::bord(), m_graves[i].message, theme::texte(), contenu());
        l->setObjectName(QStringLiteral("alerteGrave"));
        corps()->addWidget(l);
    }
    const QString suite = controle::suiteGraves(int(m_graves.size()));
    if (!suite.isEmpty()) {
        auto *s = new QLabel(suite, contenu());
        s->setObjectName(QStringLiteral("suiteGraves"));
        ui::teinter(s, theme::gris());
        corps()->addWidget(s);
    }
    // Ticking the box neither enables nor blocks the validate button on this page; its state is
    // passed on to controle::resultat.
    m_vues = new QCheckBox(QStringLiteral("J'ai pris connaissance des alertes graves"), contenu());
    m_vues->setObjectName(QStringLiteral("gravesVues"));
    corps()->addWidget(m_vues);
}

void ControleFinReunion::prochaineReunion()
{
    corps()->addWidget(separateur(contenu()));
    auto *prochaine = new QLabel(QStringLiteral("Prochaine réunion"), contenu());
    prochaine->setFont(ui::police(16.0 / 14.0, QFont::DemiBold));
    corps()->addWidget(prochaine);
    m_boutonDate = new ui::BoutonTexte(QStringLiteral("Choisir la date (facultatif)"), contenu());
    m_boutonDate->setObjectName(QStringLiteral("boutonProchaineDate"));
    connect(m_boutonDate, &QPushButton::clicked, this, [this]() { demanderDate(); });
    corps()->addWidget(m_boutonDate, 0, Qt::AlignLeft);
    m_taches = new QPlainTextEdit(contenu());
    m_taches->setObjectName(QStringLiteral("taches"));
    m_taches->setPlaceholderText(QStringLiteral("Tâches et rappels pour la prochaine réunion (facultatif)"));
    m_taches->setAccessibleName(m_taches->placeholderText());
    // Tab moves on to the next field instead of being typed into the text, which keeps the page
    // usable from the keyboard.
    m_taches->setTabChangesFocus(true);
    ui::bornerChampDansCarte(m_taches, "taches");
    // The field grows from two to four lines of text plus 20 pixels: with a line spacing of 18,
    // from 56 to 92 pixels.
    const int ligne = m_taches->fontMetrics().lineSpacing();
    m_taches->setMinimumHeight(ligne * 2 + 20);
    m_taches->setMaximumHeight(ligne * 4 + 20);
    corps()->addWidget(m_taches);
}

// Fixed at the bottom: back (a third), validate (two thirds).
void ControleFinReunion::boutonsDuBas()
{
    auto *barreBas = new QWidget(this);
    barreBas->setObjectName(QStringLiteral("barreBas"));
    auto *b = new QHBoxLayout(barreBas);
    b->setContentsMargins(16, 8, 16, 12);
    auto *retour = new QPushButton(QStringLiteral("Retour"), barreBas);
    retour->setObjectName(QStringLiteral("boutonRetourControle"));
    retour->setProperty("classe", QStringLiteral("contour"));
    connect(retour, &QPushButton::clicked, this, [this]() { fermer(); });
    b->addWidget(retour, 1);
    m_valider = new ui::BoutonPlein(controle::texteBouton(m_points), barreBas);
    m_valider->setObjectName(QStringLiteral("boutonValiderControle"));
    // The map is built at the click, so it holds the latest tick, date and tasks. It travels as a
    // QString because that is the one type lire accepts.
    connect(m_valider, &QPushButton::clicked, this,
        [this]() { fermer(QString::fromStdString(json::encoder(resultat()))); });
    b->addWidget(m_valider, 2);
    // Added to the page's own layout and not to corps(), which keeps the bar out of the scrolled
    // body. The cast relies on that layout being a QVBoxLayout.
    static_cast<QVBoxLayout *>(layout())->addWidget(barreBas);
}

void ControleFinReunion::raccourcisClavier()
{
    auto *echap = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // Active only while the focus is on the page or one of its children, so the key stays free
    // elsewhere in the window.
    echap->setContext(Qt::WidgetWithChildrenShortcut);
    connect(echap, &QShortcut::activated, this, [this]() { fermer(); });
    // Return and the keypad's Enter are two different keys in Qt, so each needs its shortcut. Both
    // click the button, which gives the keyboard and the mouse one path.
    for (auto touche : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *entree = new QShortcut(QKeySequence(touche), this);
        entree->setContext(Qt::WidgetWithChildrenShortcut);
        connect(entree, &QShortcut::activated, m_valider, &QPushButton::click);
    }
}

Json ControleFinReunion::resultat() const
{
    // When m_vues is null the test stops there and the acknowledgement is passed as false,
    // together with a count of 0 alerts.
    return controle::resultat(
        m_points, int(m_graves.size()), m_vues && m_vues->isChecked(), m_prochaine, m_taches->toPlainText());
}

void ControleFinReunion::choisirDate(const QDate &jour)
{
    // Kept for resultat(), and also handed to bornesProchaine when the date dialog is opened
    // again.
    m_prochaine = jour;
    m_boutonDate->setText(credits::dateFr(credits::jour(jour)));
}

QCoro::Task<> ControleFinReunion::demanderDate()
{
    // The page may be destroyed while the date dialog is open, so garde is tested after the wait
    // and before any member is touched. A dialog left without a choice keeps the earlier date.
    QPointer<ControleFinReunion> garde(this);
    const controle::BornesDate b = controle::bornesProchaine(m_date, m_prochaine);
    auto choix = ui::choisirDate(this, QStringLiteral("Prochaine réunion"), b.premiere, b.derniere, b.initiale);
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!garde || !jour)
        co_return;
    choisirDate(*jour);
}

Json ControleFinReunion::lire(const QVariant &r)
{
    // Anything but a QString, such as the invalid QVariant of a page closed without a result,
    // gives a null map. Text that fails to decode ends the same way, so the caller has a single
    // case to test.
    if (!r.isValid() || r.typeId() != QMetaType::QString)
        return Json();
    try {
        return json::decoder(r.toString());
    } catch (...) {
        return Json();
    }
}
