#include "settings/ui/parametres.h"

#include "platform/preferences_app.h"
#include "base/theme.h"
#include "core/ui/affichage.h"
#include "core/ui/contact_page.h"
#include "platform/db.h"
#include "platform/ui/controles.h"
#include "platform/ui/style.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

// --- Settings page ------------------------------------------------------------------

namespace {

QCoro::Task<> ouvrirPage(QPointer<ui::Page> depuis, ui::Page *page)
{
    if (!depuis || !depuis->navigateur()) {
        delete page;
        co_return;
    }
    co_await depuis->navigateur()->pousser(page);
}

void entree(QVBoxLayout *liste, QWidget *parent, const QString &titre, const QString &sousTitre, std::function<void()> action)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(QStringLiteral("entree"));
    carte->setProperty("libelle", titre);
    auto *textes = new QVBoxLayout(carte);
    textes->setContentsMargins(16, 12, 16, 12);
    textes->setSpacing(2);
    auto *t = new QLabel(titre, carte);
    t->setFont(ui::police(1.0, QFont::DemiBold));
    ui::teinter(t, theme::texte());
    textes->addWidget(t);
    if (!sousTitre.isEmpty()) {
        auto *s = new QLabel(sousTitre, carte);
        s->setWordWrap(true);
        ui::teinter(s, theme::gris());
        textes->addWidget(s);
    }
    carte->definirCliquable(true);
    QObject::connect(carte, &ui::Carte::touchee, carte, [action = std::move(action)] { action(); });
    liste->addWidget(carte);
}

} // namespace

ParametresPage::ParametresPage(QWidget *parent) : ui::Page(parent)
{
    construire();
    for (NotifieBase *n : {static_cast<NotifieBase *>(&Pref::theme), static_cast<NotifieBase *>(&Pref::police),
                           static_cast<NotifieBase *>(&Pref::animations)})
        connect(n, &NotifieBase::change, this, &ParametresPage::reconstruire);
}

QString ParametresPage::resumeAffichage()
{
    return QStringLiteral("Thème ") + Pref::libelleTheme(Pref::theme.valeur()) + QStringLiteral(" · texte ") +
           Pref::libelleTaille(Pref::police.valeur()) + QStringLiteral(" · animations ") +
           (Pref::animations.valeur() ? QStringLiteral("oui") : QStringLiteral("non"));
}

void ParametresPage::reconstruire()
{
    ui::vider(this);
    construire();
}

void ParametresPage::construire()
{
    auto *colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new ui::BarreApp(QStringLiteral("Paramètres"), this));
    auto *defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    auto *corps = new QWidget(defilement);
    auto *liste = new QVBoxLayout(corps);
    liste->setContentsMargins(16, 16, 16, 16);
    liste->setSpacing(8);
    QPointer<ui::Page> moi(this);
    entree(liste, corps, QStringLiteral("Affichage"), resumeAffichage(), [moi] { ouvrirPage(moi, new AffichagePage); });
    entree(liste, corps, QStringLiteral("Nous contacter"), QString(), [moi] { ouvrirPage(moi, new ContactPage); });
    liste->addStretch(1);
    defilement->setWidget(corps);
    colonne->addWidget(defilement, 1);
}

// --- Account header ---------------------------------------------------------------------

EnteteCompte::EnteteCompte(QWidget *parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("enteteCompte"));
    setProperty("classe", QStringLiteral("carte"));
    const auto u = main::db().utilisateur();
    const QString nom = u ? json::texte(u->metadonnees, "nom").trimmed() : QString();
    auto *rangee = new QHBoxLayout(this);
    rangee->setContentsMargins(16, 10, 16, 10);
    rangee->setSpacing(12);
    auto *initiale = new QLabel(nom.isEmpty() ? QStringLiteral("?") : nom.left(1).toUpper(), this);
    initiale->setAlignment(Qt::AlignCenter);
    initiale->setFixedSize(40, 40);
    initiale->setFont(ui::police(1.2, QFont::DemiBold));
    initiale->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 20px;")
                                .arg(ui::css(theme::em()), ui::css(theme::blanc())));
    rangee->addWidget(initiale);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    auto *ligne = new QLabel(nom.isEmpty() ? QStringLiteral("Mon compte") : nom, this);
    ligne->setFont(ui::police(1.0, QFont::Bold));
    ui::teinter(ligne, theme::texte());
    textes->addWidget(ligne);
    if (u && u->anonyme) {
        auto *code = new QLabel(QStringLiteral("Accès par code d'invitation, lié à ce téléphone"), this);
        code->setWordWrap(true);
        ui::teinter(code, theme::gris());
        textes->addWidget(code);
    }
    rangee->addLayout(textes, 1);
}

// --- Logo and name line ------------------------------------------------------------------------

QPixmap parametres::logoVelmor(int taille)
{
    QPixmap p = ui::toile(taille, taille);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const qreal t = taille;
    // The maker's mark: a navy disc with a gold "V" and a thin gold ring.
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(0x14, 0x21, 0x3D));
    g.drawEllipse(QRectF(t * 0.04, t * 0.04, t * 0.92, t * 0.92));
    g.setPen(QPen(QColor(0xD4, 0xA3, 0x37), t * 0.03));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(t * 0.1, t * 0.1, t * 0.8, t * 0.8));
    QPainterPath v;
    v.moveTo(t * 0.30, t * 0.30);
    v.lineTo(t * 0.50, t * 0.72);
    v.lineTo(t * 0.70, t * 0.30);
    g.setPen(QPen(QColor(0xD4, 0xA3, 0x37), t * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.drawPath(v);
    return p;
}

namespace {
// A label that elides its text after a number of lines.
class LigneNom : public QLabel
{
public:
    LigneNom(const QString &texte, int lignes, QWidget *parent) : QLabel(parent), m_texte(texte), m_lignes(lignes)
    {
        setToolTip(texte);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setWordWrap(lignes > 1);
        setText(texte);
    }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QLabel::resizeEvent(e);
        const QFontMetrics m(font());
        const int largeur = qMax(1, contentsRect().width());
        if (m_lignes <= 1) {
            setText(m.elidedText(m_texte, Qt::ElideRight, largeur));
            return;
        }
        // Fill the first lines word by word, elide the last one.
        QString reste = m_texte, resultat;
        for (int i = 0; i < m_lignes && !reste.isEmpty(); ++i) {
            if (i == m_lignes - 1 || m.horizontalAdvance(reste) <= largeur) {
                resultat += (i ? QStringLiteral("\n") : QString()) + m.elidedText(reste, Qt::ElideRight, largeur);
                break;
            }
            int coupe = reste.size();
            while (coupe > 0 && m.horizontalAdvance(reste.left(coupe)) > largeur)
                coupe = reste.lastIndexOf(QLatin1Char(' '), coupe - 1);
            if (coupe <= 0)
                coupe = 1;
            resultat += (i ? QStringLiteral("\n") : QString()) + reste.left(coupe);
            reste = reste.mid(coupe).trimmed();
        }
        if (text() != resultat)
            setText(resultat);
    }

private:
    QString m_texte;
    int m_lignes;
};
} // namespace

QLabel *ligneNomOrg(const Json &org, Qt::Alignment align, int maxLignes, const QFont &style, QWidget *parent)
{
    auto *l = new LigneNom(json::texte(org, "nom"), maxLignes, parent);
    l->setWordWrap(false);
    l->setAlignment(align);
    if (style != QFont())
        l->setFont(style);
    return l;
}
