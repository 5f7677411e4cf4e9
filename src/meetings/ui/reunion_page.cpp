#include "meetings/ui/reunion_page.h"

#include "base/horloge.h"
#include "base/montant.h"
#include "base/theme.h"
#include "closing/rapports.h"
#include "core/horsligne.h"
#include "pages/messages.h"
#include "engine/credits.h"
#include "cash/cloture_periode.h"
#include "meetings/reunion_alertes.h"
#include "cash/reunion_periode.h"
#include "meetings/reunion_validation.h"
#include "meetings/ui/controle_fin_reunion.h"
#include "meetings/ui/reunion_choix.h"
#include "meetings/ui/reunion_detail.h"
#include "meetings/ui/reunion_periode_ui.h"
#include "cash/ui/depense_ui.h"
#include "pages/registre.h"
#include "team/equipe.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/style.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QCompleter>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

int decimalesRef(const ReunionModele &m) { return m.decDe(m.reference); }

QString montantRef(const ReunionModele &m, double x)
{
    return Montant::texteDe(x, m.reference, decimalesRef(m));
}

using reunion_ui::separateur;
using reunion_ui::teinte;

QLabel *noteReunionPage(const QString &texte, QWidget *parent, const QColor &couleur = theme::gris())
{
    auto *l = new QLabel(texte, parent);
    l->setWordWrap(true);
    teinte(l, couleur);
    return l;
}

// A chip drawn bold once chosen: wide enough for its bold text (and the
// check mark of a filter chip), so that choosing it never cuts its label.
void elargir(QPushButton *b, bool marque = false)
{
    // The same chips repeat on every card: each text is measured once.
    static QHash<QString, int> largeurs;
    QFont gras = b->font();
    gras.setWeight(QFont::DemiBold);
    const QString cle = gras.key() + QLatin1Char('|') + b->text();
    auto it = largeurs.constFind(cle);
    if (it == largeurs.constEnd()) {
        if (largeurs.size() > 512)
            largeurs.clear();
        it = largeurs.insert(cle, QFontMetrics(gras).horizontalAdvance(b->text()));
    }
    // The chip's padding and borders, and for a chip that shows a check mark
    // when selected, the mark and the room the style keeps around it.
    b->setMinimumWidth(*it + 28 + (marque ? 34 : 0));
}

void repolir(QWidget *w, const char *propriete, bool valeur)
{
    if (w->property(propriete).toBool() == valeur)
        return;
    w->setProperty(propriete, valeur);
    w->style()->unpolish(w);
    w->style()->polish(w);
}

// The frame a focused composite control draws around itself.
void peindreFocus(QWidget *w)
{
    if (!w->hasFocus())
        return;
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(theme::em(), 2));
    p.drawRoundedRect(QRectF(w->rect()).adjusted(1, 1, -1, -1), 8, 8);
}

// The five statuses as one stop of the tab order: arrows, 1 to 5 or the
// initials choose; a click on any choice (the selected one too) applies it.
class ChoixStatut : public QWidget
{
public:
    std::function<void(const QString &)> choisi;

    explicit ChoixStatut(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("choixStatut"));
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Statut"));
        setToolTip(QStringLiteral("Statut : flèches, 1 à 5 ou P, R, E, M, A"));
        // Wraps in a narrow window (two lines of choices) rather than
        // making the page scroll sideways.
        auto *l = new ui::Flux(this, 6);
        l->setContentsMargins(4, 4, 4, 4);
        auto *groupe = new QButtonGroup(this);
        static const char *const initiales = "PREMA";
        int rang = 0;
        for (const StatutPresence &s : reunion::statuts()) {
            auto *b = new ui::Puce(s.libelleCarte, ui::Puce::Choix, this);
            b->setObjectName(QStringLiteral("statut_") + s.code);
            if (rang < 5)
                b->setToolTip(s.libelleCarte + QStringLiteral(" (touche %1 ou %2)").arg(QLatin1Char(initiales[rang])).arg(rang + 1));
            ++rang;
            b->setFocusPolicy(Qt::NoFocus);
            elargir(b);
            groupe->addButton(b);
            const QString code = s.code;
            connect(b, &QPushButton::clicked, this, [this, code]() { appliquer(code); });
            l->addWidget(b);
            m_boutons << b;
        }
    }

    void montrer(const QString &code)
    {
        for (int i = 0; i < m_boutons.size(); ++i) {
            const bool oui = reunion::statuts()[i].code == code;
            m_boutons[i]->setChecked(oui);
            repolir(m_boutons[i], "alerte", oui && code == QLatin1String("absent"));
        }
        m_code = code;
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        const QList<StatutPresence> &s = reunion::statuts();
        int i = 0;
        while (i < s.size() && s[i].code != m_code)
            ++i;
        const QString t = e->text().toLower();
        int choix = -1;
        if (e->key() == Qt::Key_Right)
            choix = std::min(int(s.size()) - 1, i + 1);
        else if (e->key() == Qt::Key_Left)
            choix = std::max(0, i - 1);
        else if (e->key() >= Qt::Key_1 && e->key() <= Qt::Key_5)
            choix = e->key() - Qt::Key_1;
        else if (t == QLatin1String("p"))
            choix = 0;
        else if (t == QLatin1String("r"))
            choix = 1;
        else if (t == QLatin1String("e"))
            choix = 2;
        else if (t == QLatin1String("m"))
            choix = 3;
        else if (t == QLatin1String("a"))
            choix = 4;
        else if (e->key() == Qt::Key_Space)
            choix = i < s.size() ? i : 0;
        if (choix < 0) {
            QWidget::keyPressEvent(e);
            return;
        }
        appliquer(s[choix].code);
    }
    void focusInEvent(QFocusEvent *e) override { QWidget::focusInEvent(e); update(); }
    void focusOutEvent(QFocusEvent *e) override { QWidget::focusOutEvent(e); update(); }
    void paintEvent(QPaintEvent *) override { peindreFocus(this); }

private:
    void appliquer(const QString &code)
    {
        if (choisi)
            choisi(code);
    }
    QList<QPushButton *> m_boutons;
    QString m_code;
};

// The share counter as one stop of the tab order: + and − (or the arrows)
// change the count; its buttons take no focus.
class CompteurParts : public QWidget
{
public:
    std::function<void(int)> changer;

    explicit CompteurParts(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("compteurParts"));
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(QStringLiteral("Parts"));
        auto *l = new QHBoxLayout(this);
        l->setContentsMargins(6, 2, 6, 2);
        l->addWidget(new QLabel(QStringLiteral("Parts :"), this));
        m_moins = new QToolButton(this);
        m_moins->setObjectName(QStringLiteral("moins"));
        m_moins->setText(QStringLiteral("−"));
        m_moins->setFocusPolicy(Qt::NoFocus);
        m_moins->setFont(ui::police(1.4, QFont::Bold));
        m_moins->setAutoRaise(true);
        teinte(m_moins, theme::bord());
        connect(m_moins, &QToolButton::clicked, this, [this]() { pas(-1); });
        l->addWidget(m_moins);
        m_nombre = new QLabel(this);
        m_nombre->setObjectName(QStringLiteral("nombreParts"));
        m_nombre->setFont(ui::police(1.5, QFont::Bold));
        m_nombre->setMinimumWidth(28);
        m_nombre->setAlignment(Qt::AlignCenter);
        l->addWidget(m_nombre);
        m_plus = new QToolButton(this);
        m_plus->setObjectName(QStringLiteral("plus"));
        m_plus->setText(QStringLiteral("+"));
        m_plus->setFocusPolicy(Qt::NoFocus);
        m_plus->setFont(ui::police(1.4, QFont::Bold));
        m_plus->setAutoRaise(true);
        teinte(m_plus, theme::em());
        connect(m_plus, &QToolButton::clicked, this, [this]() { pas(1); });
        l->addWidget(m_plus);
        l->addStretch(1);
        m_valeur = new QLabel(this);
        m_valeur->setObjectName(QStringLiteral("valeurParts"));
        l->addWidget(m_valeur);
    }

    void montrer(qint64 n, qint64 max, const QString &valeur, bool sousMin)
    {
        m_nombre->setText(QString::number(n));
        m_moins->setEnabled(n > 0);
        m_plus->setEnabled(n < max);
        m_valeur->setText(valeur);
        teinte(m_valeur, sousMin ? theme::bord() : theme::em());
    }

protected:
    void keyPressEvent(QKeyEvent *e) override
    {
        switch (e->key()) {
        case Qt::Key_Plus:
        case Qt::Key_Up:
        case Qt::Key_Right:
            if (m_plus->isEnabled())
                pas(1);
            return;
        case Qt::Key_Minus:
        case Qt::Key_Down:
        case Qt::Key_Left:
            if (m_moins->isEnabled())
                pas(-1);
            return;
        default:
            QWidget::keyPressEvent(e);
        }
    }
    void focusInEvent(QFocusEvent *e) override { QWidget::focusInEvent(e); update(); }
    void focusOutEvent(QFocusEvent *e) override { QWidget::focusOutEvent(e); update(); }
    void paintEvent(QPaintEvent *) override { peindreFocus(this); }

private:
    void pas(int d)
    {
        if (changer)
            changer(d);
    }
    QToolButton *m_moins, *m_plus;
    QLabel *m_nombre, *m_valeur;
};

} // namespace

// The member cards in as many columns as the width allows (three at most),
// each column at least as wide as a card needs; cards are read across the
// columns, row by row (member 1 left, member 2 beside it).
class GrilleReunion : public QWidget
{
public:
    explicit GrilleReunion(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("grilleMembres"));
        m_rangee = new QHBoxLayout(this);
        m_rangee->setContentsMargins(0, 0, 0, 0);
        m_rangee->setSpacing(12);
    }
    void definir(QList<QWidget *> cartes)
    {
        m_cartes = std::move(cartes);
        m_colonnes = 0;
        m_mesure = false;
        placer(colonnesPour(width()));
    }
    void ajouter(const QList<QWidget *> &cartes)
    {
        m_cartes += cartes;
        m_colonnes = 0;
        m_mesure = false;
        placer(colonnesPour(width()));
    }
    int colonnes() const { return m_colonnes; }
    // One column of cards as narrow as they go (their rows of choices
    // wrapped): a narrow window scrolls the cards, not the page sideways.
    QSize minimumSizeHint() const override { return {m_largeurMinimum, QWidget::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        QWidget::resizeEvent(e);
        const int n = colonnesPour(width());
        if (n != m_colonnes)
            // Not inside the layout pass that resized us.
            QMetaObject::invokeMethod(this, [this]() { placer(colonnesPour(width())); }, Qt::QueuedConnection);
    }

private:
    int colonnesPour(int largeur)
    {
        // Measured once the cards are shown and styled (their chips' fonts
        // come from the sheet), then kept: a card that grows later (a fine
        // and its "pay later" box) grows in height, it does not take the
        // page from two columns to one under the user's eyes. A column is as
        // wide as a card whose choices hold on one line.
        if (!m_mesure) {
            m_largeurCarte = 360;
            m_largeurMinimum = 0;
            for (QWidget *c : std::as_const(m_cartes)) {
                m_largeurCarte = std::max(m_largeurCarte, c->sizeHint().width());
                m_largeurMinimum = std::max(m_largeurMinimum, c->minimumSizeHint().width());
            }
            m_mesure = isVisible() && !m_cartes.isEmpty();
        }
        return std::clamp((largeur + m_rangee->spacing()) / (m_largeurCarte + m_rangee->spacing()), 1, 3);
    }
    void placer(int n)
    {
        if (n == m_colonnes)
            return;
        m_colonnes = n;
        while (QLayoutItem *colonne = m_rangee->takeAt(0))
            delete colonne; // its items, not the cards
        QList<QVBoxLayout *> colonnes;
        for (int c = 0; c < n; ++c) {
            auto *l = new QVBoxLayout();
            l->setSpacing(12);
            m_rangee->addLayout(l, 1);
            colonnes << l;
        }
        for (int i = 0; i < m_cartes.size(); ++i)
            colonnes[i % n]->addWidget(m_cartes[i]);
        for (QVBoxLayout *l : colonnes)
            l->addStretch(1);
    }
    QHBoxLayout *m_rangee;
    QList<QWidget *> m_cartes;
    int m_colonnes = 0;
    int m_largeurCarte = 360;
    int m_largeurMinimum = 0;
    bool m_mesure = false;
};

// One member's card. A control once built stays and is shown or hidden, so
// that a change never rebuilds the card nor loses the focus; the controls
// the member's state does not show yet (notes, the savings field of a group
// without shares, the fine choices) are built when first needed: a card
// shows few of them, and each styled control weighs on the page's opening.
class CarteMembreReunion : public ui::Carte
{
public:
    CarteMembreReunion(ReunionPage *page, const QString &id, QWidget *parent) : ui::Carte(parent), m_page(page), m_id(id)
    {
        setObjectName(QStringLiteral("carteMembre_") + id);
        ReunionModele &m = *page->modele();
        const Json &mb = *m.membre(id);
        m_l = new QVBoxLayout(this);
        m_l->setContentsMargins(14, 12, 14, 12);
        m_l->setSpacing(6);
        // The column must not give the card less than its controls need: a
        // wrapped note made it trust a height that clipped the status row.
        m_l->setSizeConstraint(QLayout::SetMinimumSize);

        m_tete = new QHBoxLayout();
        auto *nom = new QLabel(json::valeurTexte(mb, "numero") + QStringLiteral(". ") + json::texte(mb, "nom_complet"), this);
        nom->setObjectName(QStringLiteral("nomMembre"));
        nom->setFont(ui::police(1.05, QFont::DemiBold));
        m_tete->addWidget(nom, 1);
        m_l->addLayout(m_tete);

        m_statut = new ChoixStatut(this);
        m_statut->choisi = [this](const QString &code) { m_page->changerStatut(m_id, code); };
        m_l->addWidget(m_statut);

        m_compteur = new CompteurParts(this);
        m_compteur->changer = [this](int d) {
            qint64 &n = m_page->modele()->parts[m_id];
            n = std::max<qint64>(0, n + d);
            m_page->actualiserMembre(m_id);
        };
        m_l->addWidget(m_compteur);

        m_puces = new ui::Flux(nullptr, 6);
        m_solidarite = new ui::Puce(QString(), ui::Puce::Filtre, this);
        m_solidarite->setObjectName(QStringLiteral("solidarite"));
        connect(m_solidarite, &QPushButton::clicked, this, [this](bool oui) {
            m_page->modele()->solidarite[m_id] = oui;
            m_page->actualiserMembre(m_id);
        });
        m_puces->addWidget(m_solidarite);
        m_ajouterSanction = new ui::BoutonTexte(QStringLiteral("Sanction"), this, QStringLiteral("add"));
        m_ajouterSanction->setObjectName(QStringLiteral("ajouterSanction"));
        connect(m_ajouterSanction, &QPushButton::clicked, this, [this]() { m_page->choisirSanction(m_id); });
        m_puces->addWidget(m_ajouterSanction);
        m_l->addLayout(m_puces);

        m_choix = new ui::Flux(nullptr, 6);
        m_l->addLayout(m_choix);
        actualiser();
    }

    // Puts every control in line with the model.
    void actualiser()
    {
        const ReunionModele &m = *m_page->modele();
        const bool present = m.estPresent(m_id);
        const bool epargne = m.aModule(QStringLiteral("epargne"));
        const bool parts = m.modeParts();
        repolir(this, "alerte", !present);

        const QList<AlerteReunion> alertes = m.alertesDe(m_id);
        bool grave = false, attention = false;
        QStringList raisons;
        for (const AlerteReunion &a : alertes) {
            grave |= a.niveau == 0;
            attention |= a.niveau == 1;
            if (a.niveau <= 1)
                raisons << a.message;
        }
        // The glyph alone says nothing: its tooltip gives the alerts it stands for.
        if (QLabel *p = montrerSi(m_pastille, grave || attention, &CarteMembreReunion::creerPastille)) {
            p->setPixmap(pastille(grave));
            p->setToolTip(raisons.join(u'\n'));
            p->setAccessibleName(raisons.join(QStringLiteral(" ; ")));
        }

        const Json dues = m.amendesDe(m_id);
        const auto dec = [&m](const QString &c) { return m.decDe(c); };
        if (QLabel *a = montrerSi(m_amendes, !dues.empty(), &CarteMembreReunion::creerAmendes))
            a->setText(QStringLiteral("Amendes à payer : ") + credits::montantsTexte(dues, dec));

        m_statut->montrer(m.statuts.value(m_id));
        montrerSi(m_astuceAbsent, epargne && !present, &CarteMembreReunion::creerAstuce);

        m_compteur->setVisible(epargne && parts);
        if (epargne && parts) {
            const ConfigParts cp = m.cp();
            const qint64 n = m.parts.value(m_id);
            m_compteur->montrer(n, m.maxParts(m_id), QStringLiteral("= ") + montantRef(m, double(n) * cp.valeur),
                                n < cp.min && present);
        }
        montrerSi(m_rangeeMontant, epargne && !parts, &CarteMembreReunion::creerRangeeMontant);
        const QString dev = m.devisesEpargne.value(m_id);
        const bool conversion = epargne && !parts && dev != m.reference && m.montantLibre(m_id) > 0;
        if (QLabel *v = montrerSi(m_conversion, conversion, &CarteMembreReunion::creerConversion)) {
            const std::optional<double> c = m.converti(m_id);
            v->setText(c ? QStringLiteral("= ") + montantRef(m, *c)
                         : QStringLiteral("Taux manquant : définis-le avec l'icône en haut à droite."));
            teinte(v, c ? theme::em() : theme::bord());
        }

        const bool solid = m.aModule(QStringLiteral("solidarite")) && m.cfgMontant() > 0;
        m_solidarite->setVisible(solid);
        if (solid) {
            const QString texte = QStringLiteral("Solidarité ") + regles::fmtTaux(m.cfgMontant()) + QLatin1Char(' ') + m.cfgDevise();
            if (m_solidarite->text() != texte) {
                m_solidarite->setText(texte);
                elargir(m_solidarite, true);
            }
            m_solidarite->setChecked(m.solidarite.value(m_id));
        }
        actualiserSanctions(m, present);
        m_ajouterSanction->setVisible(m.aModule(QStringLiteral("sanctions")));
        const bool aDesSanctions = !m.sanctionsChoisies.value(m_id).isEmpty();
        if (QPushButton *b = montrerSi(m_plusTard, aDesSanctions && present, &CarteMembreReunion::creerPlusTard))
            b->setChecked(m.payerPlusTard.value(m_id));
        if (QPushButton *b = montrerSi(m_regler, !dues.empty() && present, &CarteMembreReunion::creerRegler)) {
            const QString texte = QStringLiteral("Régler les amendes (") + credits::montantsTexte(dues, dec) + QLatin1Char(')');
            if (b->text() != texte) {
                b->setText(texte);
                elargir(b, true);
            }
            b->setChecked(m.reglerAmendes.value(m_id));
        }
        montrerSi(m_noteAbsent, aDesSanctions && !present, &CarteMembreReunion::creerNoteAbsent);
    }

    // The currency table has arrived: the choices of currency and every amount.
    void actualiserDevises()
    {
        const ReunionModele &m = *m_page->modele();
        const QStringList choix = m.choixDevises();
        QStringList actuels;
        for (int i = 0; m_devise && i < m_devise->count(); ++i)
            actuels << m_devise->itemText(i);
        if (m_devise && actuels != choix) {
            const QSignalBlocker bloque(m_devise);
            m_devise->clear();
            m_devise->addItems(choix);
            m_devise->setCurrentText(m.devisesEpargne.value(m_id));
        }
        actualiser();
    }

    // The focusable controls, in the order of the card.
    QList<QWidget *> focusables() const
    {
        QList<QWidget *> l = {m_statut, m_compteur};
        if (m_rangeeMontant)
            l << m_epargne << m_devise;
        l << m_solidarite;
        for (QPushButton *b : m_chips)
            l << b;
        l << m_ajouterSanction;
        if (m_plusTard)
            l << m_plusTard;
        if (m_regler)
            l << m_regler;
        return l;
    }
    bool structureChangee() const { return m_structureChangee; }
    void structureVue() { m_structureChangee = false; }

private:
    // Shows the control, built first if it never was, or hides it if it
    // exists; the control when shown.
    template <class T> T *montrerSi(T *&w, bool oui, T *(CarteMembreReunion::*creer)())
    {
        if (!oui) {
            if (w)
                w->setVisible(false);
            return nullptr;
        }
        if (!w)
            w = (this->*creer)();
        w->setVisible(true);
        return w;
    }

    // The alert icon, drawn once per colour.
    static QPixmap pastille(bool grave)
    {
        static QHash<QRgb, QPixmap> images;
        const QColor c = grave ? theme::bord() : theme::couleurAttention();
        auto it = images.constFind(c.rgba());
        if (it == images.constEnd())
            it = images.insert(c.rgba(), ui::icone(QStringLiteral("warning"), c, 18).pixmap(18, 18));
        return *it;
    }

    // Each control below takes its place in the card's order: name and
    // alert; fines due; status; the hint for an absent member; shares or
    // the savings field and its conversion; the chips; the fine choices;
    // the note for an absent member.
    QLabel *creerPastille()
    {
        auto *p = new QLabel(this);
        p->setObjectName(QStringLiteral("pastille"));
        m_tete->addWidget(p);
        return p;
    }
    QLabel *creerAmendes()
    {
        QLabel *a = noteReunionPage(QString(), this, theme::bord());
        a->setObjectName(QStringLiteral("amendesDues"));
        m_l->insertWidget(m_l->indexOf(m_statut), a);
        return a;
    }
    QLabel *creerAstuce()
    {
        QLabel *a = noteReunionPage(QStringLiteral("Même absent, le membre peut déposer son épargne (par un proche)."), this);
        a->setObjectName(QStringLiteral("astuceAbsent"));
        m_l->insertWidget(m_l->indexOf(m_statut) + 1, a);
        return a;
    }
    QWidget *creerRangeeMontant()
    {
        const ReunionModele &m = *m_page->modele();
        auto *rangee = new QWidget(this);
        auto *rm = new QHBoxLayout(rangee);
        rm->setContentsMargins(0, 0, 0, 0);
        m_epargne = new QLineEdit(rangee);
        m_epargne->setObjectName(QStringLiteral("epargne"));
        m_epargne->setPlaceholderText(QStringLiteral("Épargne déposée"));
        m_epargne->setAccessibleName(m_epargne->placeholderText());
        m_epargne->setText(m.textesEpargne.value(m_id));
        connect(m_epargne, &QLineEdit::textEdited, this, [this](const QString &t) {
            m_page->modele()->textesEpargne[m_id] = t;
            m_page->actualiserMembre(m_id);
        });
        rm->addWidget(m_epargne, 1);
        m_devise = new QComboBox(rangee);
        m_devise->setObjectName(QStringLiteral("deviseEpargne"));
        m_devise->setAccessibleName(QStringLiteral("Devise de l'épargne"));
        m_devise->addItems(m.choixDevises());
        m_devise->setCurrentText(m.devisesEpargne.value(m_id));
        connect(m_devise, &QComboBox::currentTextChanged, this, [this](const QString &t) {
            if (t.isEmpty())
                return;
            m_page->modele()->devisesEpargne[m_id] = t;
            m_page->actualiserMembre(m_id);
        });
        rm->addWidget(m_devise);
        m_l->insertWidget(m_l->indexOf(m_compteur) + 1, rangee);
        m_structureChangee = true;
        return rangee;
    }
    QLabel *creerConversion()
    {
        auto *c = new QLabel(this);
        c->setObjectName(QStringLiteral("conversion"));
        c->setWordWrap(true);
        m_l->insertWidget(m_l->indexOf(m_rangeeMontant ? m_rangeeMontant : static_cast<QWidget *>(m_compteur)) + 1, c);
        return c;
    }
    ui::Puce *creerPlusTard()
    {
        auto *b = new ui::Puce(QStringLiteral("Sanction à payer plus tard"), ui::Puce::Filtre, this);
        b->setObjectName(QStringLiteral("payerPlusTard"));
        elargir(b, true);
        connect(b, &QPushButton::clicked, this, [this](bool oui) {
            m_page->modele()->payerPlusTard[m_id] = oui;
            m_page->actualiserMembre(m_id);
        });
        m_choix->insererWidget(0, b);
        m_structureChangee = true;
        return b;
    }
    ui::Puce *creerRegler()
    {
        auto *b = new ui::Puce(QString(), ui::Puce::Filtre, this);
        b->setObjectName(QStringLiteral("reglerAmendes"));
        connect(b, &QPushButton::clicked, this, [this](bool oui) {
            m_page->modele()->reglerAmendes[m_id] = oui;
            m_page->actualiserMembre(m_id);
        });
        m_choix->insererWidget(m_plusTard ? m_choix->indexOf(m_plusTard) + 1 : 0, b);
        m_structureChangee = true;
        return b;
    }
    QLabel *creerNoteAbsent()
    {
        QLabel *n = noteReunionPage(QStringLiteral("Absent : la sanction sera notée comme amende à payer."), this, theme::bord());
        n->setObjectName(QStringLiteral("noteAbsent"));
        m_l->addWidget(n);
        return n;
    }

    void actualiserSanctions(const ReunionModele &m, bool present)
    {
        const bool due = !present || m.payerPlusTard.value(m_id);
        QStringList cles;
        QList<Sanction> montrees;
        for (const QString &code : m.sanctionsChoisies.value(m_id))
            if (const std::optional<Sanction> s = m.sanction(code)) {
                montrees << *s;
                cles << code;
            }
        const QString signature = cles.join(QLatin1Char('\n')) + (due ? QStringLiteral("|d") : QStringLiteral("|p"));
        if (signature == m_signature)
            return;
        m_signature = signature;
        for (QPushButton *b : std::as_const(m_chips))
            delete b;
        m_chips.clear();
        for (const Sanction &s : montrees) {
            auto *b = new ui::PuceRetirable(s.nom + QLatin1Char(' ') + reunion::montantSanction(s.montant) + QLatin1Char(' ') + s.devise,
                                            this);
            b->setObjectName(QStringLiteral("sanction_") + s.code);
            b->setToolTip(QStringLiteral("Retirer"));
            b->setIcon(ui::icone(QStringLiteral("gavel"), due ? theme::bord() : theme::em(), 18));
            const QString code = s.code;
            connect(b, &QPushButton::clicked, this, [this, code]() {
                m_page->modele()->retirerSanction(m_id, code);
                m_page->actualiserMembre(m_id);
            });
            // The chosen fines go between the solidarity chip and the button that adds one.
            m_puces->insererWidget(m_puces->indexOf(m_ajouterSanction), b);
            b->show(); // drawn with this change, not at the next turn of the loop
            m_chips << b;
        }
        m_structureChangee = true;
    }

    ReunionPage *m_page;
    QString m_id;
    QVBoxLayout *m_l;
    QHBoxLayout *m_tete;
    ui::Flux *m_puces, *m_choix;
    ChoixStatut *m_statut;
    CompteurParts *m_compteur;
    ui::Puce *m_solidarite;
    QPushButton *m_ajouterSanction;
    // Built on first need.
    QLabel *m_pastille = nullptr, *m_amendes = nullptr, *m_astuceAbsent = nullptr, *m_conversion = nullptr,
           *m_noteAbsent = nullptr;
    QWidget *m_rangeeMontant = nullptr;
    QLineEdit *m_epargne = nullptr;
    QComboBox *m_devise = nullptr;
    ui::Puce *m_plusTard = nullptr, *m_regler = nullptr;
    QList<QPushButton *> m_chips;
    QString m_signature;
    bool m_structureChangee = false;
};

// The cash card: the expected cash of each box the meeting touched, the
// count typed against it and its verdict as it is typed.
class CarteCaisseReunion : public ui::Carte
{
public:
    explicit CarteCaisseReunion(ReunionModele *m, QWidget *parent) : ui::Carte(parent), m_modele(m)
    {
        setObjectName(QStringLiteral("carteCaisse"));
        definirSurlignee(true);
        m_l = new QVBoxLayout(this);
        m_l->setContentsMargins(16, 14, 16, 14);
        auto *t = new QLabel(QStringLiteral("Contrôle de caisse"), this);
        t->setProperty("role", QStringLiteral("titre"));
        m_l->addWidget(t);
        m_l->addWidget(noteReunionPage(QStringLiteral("Compte l'argent en main : Nuvra le compare à ce qui était attendu."), this));
        m_boites = new QWidget(this);
        m_lb = new QVBoxLayout(m_boites);
        m_lb->setContentsMargins(0, 0, 0, 0);
        m_l->addWidget(m_boites);
    }

    void actualiser(const Json &encaisse)
    {
        const QList<QPair<QString, double>> attendus = m_modele->caissesAttendues(encaisse);
        QStringList cles;
        for (const auto &a : attendus)
            cles << a.first;
        if (cles != m_cles)
            reconstruire(cles);
        for (const auto &[cle, attendu] : attendus) {
            Boite &b = m_parCle[cle];
            b.attendu = attendu;
            const QString dev = reunion::deviseCle(cle);
            const int dec = m_modele->decDe(dev);
            b.montant->setText(Montant::texteDe(reunion::arrondi(attendu, dec), dev, dec));
            verdict(cle);
        }
    }
    QList<QWidget *> focusables() const
    {
        QList<QWidget *> l;
        for (const QString &c : m_cles)
            l << m_parCle[c].compte << m_parCle[c].justification;
        return l;
    }
    bool structureChangee() const { return m_structureChangee; }
    void structureVue() { m_structureChangee = false; }

private:
    struct Boite
    {
        QLabel *montant = nullptr;
        QLineEdit *compte = nullptr;
        QLabel *verdict = nullptr;
        QLineEdit *justification = nullptr;
        double attendu = 0;
    };

    void reconstruire(const QStringList &cles)
    {
        ui::vider(m_boites);
        m_lb = new QVBoxLayout(m_boites);
        m_lb->setContentsMargins(0, 0, 0, 0);
        m_parCle.clear();
        m_cles = cles;
        for (const QString &cle : cles) {
            const QString dev = reunion::deviseCle(cle);
            Boite b;
            m_lb->addWidget(separateur(m_boites));
            auto *nom = new QLabel(reunion::libCaisse(cle) + (dev == m_modele->reference ? QStringLiteral(" (monnaie principale)") : QString()),
                                   m_boites);
            nom->setFont(ui::police(1.0, QFont::DemiBold));
            m_lb->addWidget(nom);
            auto *rangee = new QHBoxLayout();
            rangee->addWidget(new QLabel(QStringLiteral("Montant attendu"), m_boites));
            rangee->addStretch(1);
            b.montant = new QLabel(m_boites);
            b.montant->setObjectName(QStringLiteral("attendu_") + cle);
            b.montant->setFont(ui::police(1.0, QFont::DemiBold));
            rangee->addWidget(b.montant);
            m_lb->addLayout(rangee);
            b.compte = new QLineEdit(m_boites);
            b.compte->setObjectName(QStringLiteral("compte_") + cle);
            // The main and solidarity parts of one currency each say which
            // cash they ask for.
            b.compte->setPlaceholderText((rapports::estCaisseSolidarite(cle) ? QStringLiteral("Montant compté, solidarité (")
                                                                              : QStringLiteral("Montant compté ("))
                                         + dev + QLatin1Char(')'));
            b.compte->setAccessibleName(b.compte->placeholderText());
            b.compte->setText(m_modele->textesCompte.value(cle));
            connect(b.compte, &QLineEdit::textEdited, this, [this, cle](const QString &t) {
                m_modele->textesCompte[cle] = t;
                verdict(cle);
            });
            m_lb->addWidget(b.compte);
            b.verdict = new QLabel(m_boites);
            b.verdict->setObjectName(QStringLiteral("verdict_") + cle);
            m_lb->addWidget(b.verdict);
            b.justification = new QLineEdit(m_boites);
            b.justification->setObjectName(QStringLiteral("justification_") + cle);
            b.justification->setPlaceholderText(QStringLiteral("Justification de l'écart"));
            b.justification->setAccessibleName(b.justification->placeholderText());
            b.justification->setText(m_modele->textesJustification.value(cle));
            connect(b.justification, &QLineEdit::textEdited, this,
                    [this, cle](const QString &t) { m_modele->textesJustification[cle] = t; });
            m_lb->addWidget(b.justification);
            m_parCle.insert(cle, b);
        }
        m_structureChangee = true;
    }

    void verdict(const QString &cle)
    {
        Boite &b = m_parCle[cle];
        const QString dev = reunion::deviseCle(cle);
        const VerdictCaisse v = reunion::verdict(b.compte->text(), b.attendu, dev, m_modele->decDe(dev));
        b.verdict->setVisible(v.genre != VerdictCaisse::Aucun);
        b.verdict->setText(v.texte);
        if (v.genre != VerdictCaisse::Aucun)
            teinte(b.verdict, v.genre == VerdictCaisse::Juste      ? theme::em()
                                   : v.genre == VerdictCaisse::Excedent ? theme::couleurAttention()
                                                                        : theme::bord());
        const bool ecart = v.genre == VerdictCaisse::Excedent || v.genre == VerdictCaisse::Manque;
        b.justification->setVisible(ecart);
    }

    ReunionModele *m_modele;
    QVBoxLayout *m_l, *m_lb;
    QWidget *m_boites;
    QStringList m_cles;
    QHash<QString, Boite> m_parCle;
    bool m_structureChangee = false;
};

// --- The page -------------------------------------------------------------------------------

namespace {

PageOrg::Options optionsReunionPage()
{
    PageOrg::Options o;
    o.suivreSynchro = false; // a sync run must never wipe the entries being typed
    o.largeurMax = 1400;
    return o;
}


QString lignePart(const ReunionModele &m)
{
    const ConfigParts cp = m.cp();
    return QStringLiteral("1 part = ") + montantRef(m, cp.valeur) + QStringLiteral(" · de ") + QString::number(cp.min)
        + QStringLiteral(" à ") + QString::number(cp.max) + QStringLiteral(" part(s) par réunion");
}

Json membresActifs(const Json &membres)
{
    Json l = Json::array();
    for (const Json &m : membres) {
        const Json *actif = json::trouver(m, "actif");
        if (!(actif && actif->is_boolean() && !actif->get<bool>()))
            l.push_back(m);
    }
    return l;
}

} // namespace

ReunionPage::ReunionPage(Json org, Json membres, QWidget *parent)
    : PageOrg(std::move(org), QStringLiteral("Réunion"), optionsReunionPage(), parent), m_membresDonnes(std::move(membres)),
      m_periode(&compta_ui::verifierPeriode), m_empiler(&reunion_validation::enregistrer)
{
    setObjectName(QStringLiteral("reunionPage"));
    if (m_membresDonnes.is_array())
        m_modele = std::make_unique<ReunionModele>(this->org(), m_membresDonnes, Local::utilisateurActuel());
    barre()->ajouterAction(ui::icone(QStringLiteral("currency_exchange"), Qt::white, 24), QStringLiteral("Devises et taux"),
                           [this]() { ouvrirDevises(); });

    // The bar fixed at the bottom: the totals on the left, the validation on the right.
    auto *barreBas = new QFrame(this);
    barreBas->setObjectName(QStringLiteral("barreReunion"));
    barreBas->setStyleSheet(QStringLiteral("QFrame#barreReunion { background: %1; border-top: 1px solid %2; }")
                                .arg(theme::beige().name(), theme::couleurBordure().name()));
    auto *b = new QHBoxLayout(barreBas);
    b->setContentsMargins(20, 10, 20, 10);
    m_resume = new QLabel(barreBas);
    m_resume->setObjectName(QStringLiteral("resume"));
    m_resume->setTextFormat(Qt::PlainText);
    m_resume->setWordWrap(true);
    b->addWidget(m_resume, 1);
    m_valider = new ui::BoutonPlein(QStringLiteral("Valider la réunion"), barreBas);
    m_valider->setObjectName(QStringLiteral("boutonValider"));
    m_valider->setToolTip(QStringLiteral("Ctrl+Entrée"));
    connect(m_valider, &QPushButton::clicked, this, [this]() { valider(); });
    b->addWidget(m_valider);
    barreBas->hide();
    static_cast<QVBoxLayout *>(layout())->addWidget(barreBas);
    for (auto touche : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto *s = new QShortcut(QKeySequence(touche), this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this]() {
            if (m_valider->isVisible() && m_valider->isEnabled())
                valider();
        });
    }
    // The add actions of the expenses and social aid (Ctrl+Enter validates).
    const QList<QPair<QKeySequence, std::function<void()>>> ajouts = {
        {QKeySequence(Qt::CTRL | Qt::Key_D), [this]() {
             if (m_ajouterDepense && m_ajouterDepense->isVisible())
                 ajouterDepense();
         }},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this]() {
             if (m_ajouterAide && m_ajouterAide->isVisible())
                 ajouterAide();
         }}};
    for (const auto &[touche, action] : ajouts) {
        auto *s = new QShortcut(touche, this);
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, action);
    }
    chargerDevises();
}

ReunionPage::~ReunionPage() = default;

void ReunionPage::definirEtapes(VerifierPeriode periode, Empiler empiler)
{
    m_periode = std::move(periode);
    m_empiler = std::move(empiler);
}

void ReunionPage::charger()
{
    chargerDevises();
    recharger();
}

QCoro::Task<> ReunionPage::chargerDevises()
{
    QPointer<ReunionPage> garde(this);
    try {
        auto lecture = devises::chargerDevises(org());
        InfoDevises d = co_await std::move(lecture);
        if (!garde)
            co_return;
        m_devises = std::move(d);
        if (m_modele) {
            // Put in place: the cards stay, with the focus and what is typed.
            m_modele->appliquerDevises(*m_devises);
            for (CarteMembreReunion *c : std::as_const(m_cartes))
                c->actualiserDevises();
            if (m_lignePart)
                m_lignePart->setText(lignePart(*m_modele));
            actualiserTotaux();
        }
    } catch (...) {
        // The page works without the table (2 decimals, no conversion);
        // a table loaded earlier stays in use.
    }
}

namespace {
QCoro::Task<> quitterReunion(QPointer<ReunionPage> page)
{
    auto question = ui::confirmer(page, QStringLiteral("Quitter sans valider ?"),
                                  QStringLiteral("Les saisies de cette réunion seront perdues."), QStringLiteral("Quitter"), true);
    const bool oui = co_await std::move(question);
    if (page && oui)
        page->fermer();
}
} // namespace

void ReunionPage::retourDemande()
{
    if (!m_modele || m_validation || !m_modele->aDesSaisies()) {
        fermer();
        return;
    }
    quitterReunion(QPointer<ReunionPage>(this));
}

void ReunionPage::afficher(const DonneesOrg &d)
{
    viderCorps();
    ++m_lot;
    m_cartes.clear();
    m_caisse = nullptr;
    if (!m_modele)
        m_modele = std::make_unique<ReunionModele>(org(), membresActifs(d.membres()), Local::utilisateurActuel());
    ReunionModele &m = *m_modele;
    if (m_devises)
        m.appliquerDevises(*m_devises);
    m.appliquerDonnees(d.vue(), reunion::alertesOrg(d.vue(), m.devises ? &*m.devises : nullptr));
    barre()->definirTitre(QStringLiteral("Réunion · ") + json::texte(org(), "nom"));

    auto *quand = new QHBoxLayout();
    m_date = new QPushButton(contenu());
    m_date->setObjectName(QStringLiteral("boutonDate"));
    m_date->setProperty("classe", QStringLiteral("contour"));
    connect(m_date, &QPushButton::clicked, this, [this]() { changerDate(); });
    quand->addWidget(m_date);
    m_heure = new QPushButton(contenu());
    m_heure->setObjectName(QStringLiteral("boutonHeure"));
    m_heure->setProperty("classe", QStringLiteral("contour"));
    connect(m_heure, &QPushButton::clicked, this, [this]() { changerHeure(); });
    quand->addWidget(m_heure);
    quand->addStretch(1);
    corps()->addLayout(quand);

    // The keys of the page, said once where they are used.
    auto *touches = noteReunionPage(QStringLiteral("Clavier : Tab passe d'un membre à l'autre ; statut avec P, R, E, M, A "
                                                   "ou 1 à 5 ; parts avec + et − ; Ctrl+D dépense ; Ctrl+Entrée valide."),
                                    contenu());
    touches->setObjectName(QStringLiteral("aideClavier"));
    corps()->addWidget(touches);
    const ConfigParts cp = m.cp();
    if (m.aModule(QStringLiteral("epargne")) && !cp.utilisable())
        corps()->addWidget(noteReunionPage(QStringLiteral("Astuce : définis la valeur d'une part dans « Réglages protégés » pour saisir "
                                               "l'épargne en parts."),
                                contenu()));
    m_lignePart = nullptr;
    if (m.modeParts()) {
        m_lignePart = noteReunionPage(lignePart(m), contenu(), theme::texte());
        corps()->addWidget(m_lignePart);
    }
    if (m.aModule(QStringLiteral("sanctions")) && m.sanctions().isEmpty())
        corps()->addWidget(noteReunionPage(QStringLiteral("Sanctions : à définir dans « Réglages protégés » (menu ⋮ de l'organisation)."),
                                contenu()));

    m_grille = new GrilleReunion(contenu());
    // The cards a window shows first are built now, the others a few at a
    // time once the page is on screen: fifty cards of some twenty styled
    // controls each would keep the page blank for most of a second.
    m_grille->definir(construireCartes(cartesPremieres));
    corps()->addWidget(m_grille);

    // The meeting's expenses and social aid, after the member cards.
    m_depenses = new QWidget(contenu());
    m_depenses->setObjectName(QStringLiteral("depensesReunion"));
    new QVBoxLayout(m_depenses);
    m_depenses->layout()->setContentsMargins(0, 0, 0, 0);
    corps()->addWidget(m_depenses);
    dessinerDepenses();

    corps()->addWidget(separateur(contenu()));
    m_argentAttendu = new QLabel(contenu());
    m_argentAttendu->setObjectName(QStringLiteral("argentAttendu"));
    m_argentAttendu->setFont(ui::police(1.05, QFont::DemiBold));
    corps()->addWidget(m_argentAttendu);
    corps()->addWidget(noteReunionPage(QStringLiteral("(épargne + solidarité + sanctions payées − dépenses)"), contenu()));
    m_caisse = new CarteCaisseReunion(&m, contenu());
    m_caisse->setMaximumWidth(640);
    corps()->addWidget(m_caisse);

    findChild<QFrame *>(QStringLiteral("barreReunion"))->show();
    m_valider->setEnabled(!m.enCours);
    actualiserTotaux();
    ordonnerTabulation();
    poursuivreCartes(++m_lot);
}

QList<QWidget *> ReunionPage::construireCartes(int combien)
{
    QList<QWidget *> cartes;
    const QStringList &ids = m_modele->ids();
    while (cartes.size() < combien && m_cartes.size() < ids.size()) {
        auto *c = new CarteMembreReunion(this, ids[m_cartes.size()], m_grille);
        m_cartes << c;
        cartes << c;
    }
    return cartes;
}

bool ReunionPage::cartesCompletes() const
{
    return m_modele && m_grille && m_cartes.size() == m_modele->ids().size();
}

void ReunionPage::poursuivreCartes(int lot)
{
    // A later load (or the page's end) drops the cards still to come of an
    // earlier one.
    if (lot != m_lot || !m_modele || !m_grille)
        return;
    if (cartesCompletes()) {
        ordonnerTabulation();
        emit cartesPretes();
        return;
    }
    QTimer::singleShot(0, this, [this, lot]() {
        if (lot != m_lot || !m_modele || !m_grille)
            return;
        m_grille->ajouter(construireCartes(cartesParPas));
        poursuivreCartes(lot);
    });
}

void ReunionPage::changerStatut(const QString &id, const QString &statut)
{
    if (!m_modele)
        return;
    m_modele->changerStatut(id, statut);
    actualiserMembre(id);
}

void ReunionPage::actualiserMembre(const QString &id)
{
    if (!m_modele)
        return;
    const qsizetype i = m_modele->ids().indexOf(id);
    bool structure = false;
    if (i >= 0 && i < m_cartes.size()) {
        m_cartes[i]->actualiser();
        structure = m_cartes[i]->structureChangee();
    }
    actualiserTotaux();
    if (structure || (m_caisse && m_caisse->structureChangee()))
        ordonnerTabulation();
}

void ReunionPage::actualiserTotaux()
{
    if (!m_modele || !m_date)
        return;
    ReunionModele &m = *m_modele;
    m_date->setText(credits::dateFr(credits::jour(m.date)));
    m_heure->setText(m.heure.toString(QStringLiteral("HH:mm")));
    const Json e = m.encaisse();
    const auto dec = [&m](const QString &c) { return m.decDe(c); };
    m_argentAttendu->setText(QStringLiteral("Argent attendu : ") + credits::montantsTexte(e, dec));
    QStringList lignes = reunion::lignesTotaux(e, m.devsCaisse(e), m.reference, dec);
    QString presents = QString::number(m.nombrePresents()) + QStringLiteral(" présent(s) sur ") + QString::number(m.ids().size());
    if (m.aModule(QStringLiteral("epargne")))
        presents += QStringLiteral(" · épargne ") + Montant::texteDe(m.totalEpargne(), m.reference, 0);
    lignes << presents;
    m_resume->setText(lignes.join(QLatin1Char('\n')));
    if (m_caisse)
        m_caisse->actualiser(e);
}

void ReunionPage::ordonnerTabulation()
{
    QList<QWidget *> ordre = {m_date, m_heure};
    for (CarteMembreReunion *c : std::as_const(m_cartes)) {
        ordre += c->focusables();
        c->structureVue();
    }
    if (m_caisse) {
        ordre += m_caisse->focusables();
        m_caisse->structureVue();
    }
    ordre << m_valider;
    for (int i = 1; i < ordre.size(); ++i)
        QWidget::setTabOrder(ordre[i - 1], ordre[i]);
}

QCoro::Task<> ReunionPage::choisirSanction(QString id)
{
    if (!m_modele)
        co_return;
    const QList<Sanction> liste = m_modele->sanctions();
    if (liste.isEmpty()) {
        appli::msg(this, QStringLiteral("Aucune sanction définie. Ajoute-les dans « Réglages protégés »."));
        co_return;
    }
    QPointer<ReunionPage> garde(this);
    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Ajouter une sanction"), QString(), QString(), QStringLiteral("Annuler"));
    d->setObjectName(QStringLiteral("dialogueSanction"));
    d->boutonAction()->hide();
    d->setMinimumWidth(380);
    for (const Sanction &s : liste) {
        const bool grave = s.gravite == QLatin1String("grave");
        auto *b = new QPushButton(s.nom + QStringLiteral(" · ") + reunion::montantSanction(s.montant) + QLatin1Char(' ') + s.devise, d);
        b->setObjectName(QStringLiteral("choix_") + s.code);
        b->setProperty("classe", QStringLiteral("texte"));
        b->setIcon(ui::icone(grave ? QStringLiteral("warning") : QStringLiteral("gavel"), grave ? theme::bord() : theme::em(), 18));
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        const QString code = s.code;
        connect(b, &QPushButton::clicked, d, [d, code]() {
            d->setProperty("choisie", code);
            d->accept();
        });
        d->corps()->addWidget(b);
    }
    const int r = co_await ui::attendre(d);
    if (!garde)
        co_return;
    const QString choisie = d->property("choisie").toString();
    d->deleteLater();
    if (r != QDialog::Accepted || choisie.isEmpty())
        co_return;
    m_modele->ajouterSanction(id, choisie);
    actualiserMembre(id);
}

QCoro::Task<> ReunionPage::ouvrirDevises()
{
    if (!navigateur())
        co_return;
    QPointer<ReunionPage> garde(this);
    auto retour = navigateur()->pousser(registre::creer(QStringLiteral("DevisesPage"), org(), QStringLiteral("Devises et taux")));
    co_await std::move(retour);
    if (!garde)
        co_return;
    charger();
}

QCoro::Task<> ReunionPage::changerDate()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    // Days of a closed period are not offered: the refusal would only come
    // at validation, after every entry was typed.
    const QDate auj = Horloge::aujourdhui();
    const QDate premier =
        std::min(cloture_periode::premierJour(compta_ui::dateClotureLocale(donnees().cles())), auj);
    auto choix = reunion_ui::choisirJour(this, QStringLiteral("Date de la réunion"), m_modele->date, premier, auj);
    const std::optional<QDate> jour = co_await std::move(choix);
    if (!garde || !jour)
        co_return;
    m_modele->date = *jour;
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::changerHeure()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    auto choix = reunion_ui::choisirHeure(this, m_modele->heure);
    const std::optional<QTime> h = co_await std::move(choix);
    if (!garde || !h)
        co_return;
    m_modele->heure = *h;
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::valider()
{
    // One validated meeting gives one queued operation: a click or Ctrl+Enter
    // while an earlier start waits does nothing.
    if (m_validation || !m_modele || m_modele->enCours || !estCharge())
        co_return;
    m_validation = true;
    QPointer<ReunionPage> garde(this);
    struct Liberer
    {
        QPointer<ReunionPage> page;
        bool garder = false;
        ~Liberer()
        {
            if (page && !garder)
                page->m_validation = false;
        }
    } liberer{garde};

    bool ouverte = false;
    try {
        auto verification = m_periode(this, org(), m_modele->date);
        ouverte = co_await std::move(verification);
    } catch (...) {
        // A damaged copy gets its own sentence, saying the entries are kept.
        if (garde)
            appli::msg(this, reunion_validation::messageEchec(std::current_exception()));
        co_return;
    }
    if (!garde || !ouverte)
        co_return;
    ReunionModele &m = *m_modele;
    if (const std::optional<QString> manque = m.tauxManquant()) {
        appli::msg(this, *manque);
        co_return;
    }
    // The meeting's own rows must not leave the fines or the solidarity
    // below zero (a member marked absent after his contribution paid an aid).
    if (const std::optional<QString> manque = m.fondsInsuffisant(donnees().mouvements())) {
        auto *d = new ui::DialogueSaisie(this, QStringLiteral("Fonds insuffisant"), *manque, QStringLiteral("Compris"), QString());
        d->setObjectName(QStringLiteral("dialogueFondsInsuffisant"));
        auto attente = ui::attendre(d);
        co_await std::move(attente);
        if (garde)
            d->deleteLater();
        co_return;
    }
    const Json bilan = m.bilanCaisse(m.encaisse());
    const QList<PointControle> points = m.pointsControle(bilan);
    if (!navigateur())
        co_return;
    auto reponse = navigateur()->pousser(new ControleFinReunion(points, m.alertesGraves(), m.date));
    const QVariant r = co_await std::move(reponse);
    if (!garde)
        co_return;
    const Json controle = ControleFinReunion::lire(r);
    if (!controle.is_object())
        co_return;

    m.enCours = true;
    m_valider->setEnabled(false);
    try {
        // The meeting and its receipts' archive, in one write.
        auto empile = m_empiler(org(), m.operation(bilan, controle), m_devises);
        co_await std::move(empile);
    } catch (...) {
        if (!garde)
            co_return;
        m_modele->enCours = false;
        m_valider->setEnabled(true);
        appli::msg(this, reunion_validation::messageEchec(std::current_exception()));
        co_return;
    }
    if (!garde)
        co_return;
    liberer.garder = true;
    emit validee();
    // The meeting's detail takes this page's place: its receipts are
    // handed out from there.
    if (ui::Navigateur *nav = navigateur())
        nav->empiler(new ReunionDetail(org(), m.reunionId, true));
    fermer(true);
}

// --- Expenses and social aid ----------------------------------------------------------------

namespace {

QWidget *ligneDepense(const QString &icone, const QString &libelle, const QString &sousLigne, const QString &nom, QWidget *parent,
                      std::function<void()> retirer)
{
    auto *carte = new ui::Carte(parent);
    carte->setObjectName(nom);
    auto *l = new QHBoxLayout(carte);
    l->setContentsMargins(12, 8, 8, 8);
    auto *i = new QLabel(carte);
    i->setPixmap(ui::imageIcone(icone, theme::bord(), 22));
    l->addWidget(i, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout();
    textes->setSpacing(2);
    auto *t = new QLabel(libelle, carte);
    t->setObjectName(QStringLiteral("libelle"));
    t->setWordWrap(true);
    t->setFont(ui::police(1.0, QFont::DemiBold));
    textes->addWidget(t);
    auto *s = new QLabel(sousLigne, carte);
    s->setObjectName(QStringLiteral("montant"));
    s->setWordWrap(true);
    ui::teinter(s, theme::gris());
    textes->addWidget(s);
    l->addLayout(textes, 1);
    auto *x = new QToolButton(carte);
    x->setObjectName(QStringLiteral("retirer"));
    x->setIcon(ui::icone(QStringLiteral("close"), theme::gris(), 18));
    x->setToolTip(QStringLiteral("Retirer"));
    x->setAccessibleName(QStringLiteral("Retirer ") + libelle);
    QObject::connect(x, &QToolButton::clicked, carte, std::move(retirer));
    l->addWidget(x, 0, Qt::AlignTop);
    carte->setMaximumWidth(640);
    return carte;
}

// Empties a layout drawn again: its widgets are hidden and deleted once the
// event that redraws (a click on one of them) is over; nested layouts go.
void viderSections(QLayout *l)
{
    while (QLayoutItem *i = l->takeAt(0)) {
        if (QWidget *w = i->widget()) {
            w->hide();
            w->deleteLater();
            delete i;
        } else if (QLayout *sous = i->layout()) {
            viderSections(sous);
            delete sous;
        } else {
            delete i;
        }
    }
}

QLabel *titreDepenses(const QString &texte, QWidget *parent)
{
    auto *t = new QLabel(texte, parent);
    t->setWordWrap(true);
    t->setFont(ui::police(1.05, QFont::Bold));
    return t;
}

} // namespace

void ReunionPage::dessinerDepenses()
{
    if (!m_depenses || !m_modele)
        return;
    auto *l = static_cast<QVBoxLayout *>(m_depenses->layout());
    viderSections(l);
    m_ajouterDepense = nullptr;
    m_ajouterAide = nullptr;
    const ReunionModele &m = *m_modele;
    QWidget *p = m_depenses;

    auto *tete = new QHBoxLayout();
    tete->addWidget(titreDepenses(QStringLiteral("Dépenses de la réunion"), p), 1);
    m_ajouterDepense = new ui::BoutonTexte(QStringLiteral("Ajouter"), p, QStringLiteral("add"));
    m_ajouterDepense->setObjectName(QStringLiteral("ajouterDepense"));
    m_ajouterDepense->setToolTip(QStringLiteral("Ajouter une dépense (Ctrl+D)"));
    connect(m_ajouterDepense, &QPushButton::clicked, this, [this]() { ajouterDepense(); });
    tete->addWidget(m_ajouterDepense);
    l->addLayout(tete);
    if (m.depenses.empty())
        l->addWidget(noteReunionPage(QStringLiteral("Aucune dépense."), p));
    for (int i = 0; i < int(m.depenses.size()); ++i) {
        const Json &r = m.depenses[size_t(i)];
        const QString devise = json::texte(r, "devise_code");
        const int d = m.decDe(devise);
        l->addWidget(ligneDepense(QStringLiteral("remove_circle"), caisse::libelleDepense(r),
                                  credits::fmtd(json::nombre(r, "montant"), d) + QLatin1Char(' ') + devise,
                                  QStringLiteral("depense_%1").arg(i), p, [this, i]() { retirerDepense(i); }));
    }

    if (!m.aModule(QStringLiteral("solidarite")))
        return;
    const ConfigCasSociaux cas = m.casSociaux();
    auto *teteAide = new QHBoxLayout();
    teteAide->addWidget(titreDepenses(QStringLiteral("Cas sociaux (caisse de solidarité)"), p), 1);
    if (cas.actif) {
        m_ajouterAide = new ui::BoutonTexte(QStringLiteral("Aide"), p, QStringLiteral("add"));
        m_ajouterAide->setObjectName(QStringLiteral("ajouterAide"));
        m_ajouterAide->setToolTip(QStringLiteral("Ajouter une aide sociale (Ctrl+Maj+A)"));
        connect(m_ajouterAide, &QPushButton::clicked, this, [this]() { ajouterAide(); });
        teteAide->addWidget(m_ajouterAide);
    }
    l->addLayout(teteAide);
    if (!cas.actif) {
        auto *activer = new ui::BoutonTexte(QStringLiteral("Activer les cas sociaux (Réglages protégés)"), p, QStringLiteral("settings"));
        activer->setObjectName(QStringLiteral("activerCasSociaux"));
        connect(activer, &QPushButton::clicked, this, [this]() { activerCasSociaux(); });
        l->addWidget(activer, 0, Qt::AlignLeft);
    } else if (m.aides.empty()) {
        l->addWidget(noteReunionPage(QStringLiteral("Aucune aide sociale pendant cette réunion."), p));
    }
    for (int i = 0; i < int(m.aides.size()); ++i) {
        const Json &r = m.aides[size_t(i)];
        const QString devise = json::texte(r, "devise_code");
        const int d = m.decDe(devise);
        l->addWidget(ligneDepense(QStringLiteral("groups"), caisse::libelleDepense(r),
                                  QStringLiteral("− ") + credits::fmtd(json::nombre(r, "montant"), d) + QLatin1Char(' ') + devise
                                      + QStringLiteral(" · caisse de solidarité"),
                                  QStringLiteral("aide_%1").arg(i), p, [this, i]() { retirerAide(i); }));
    }
}

void ReunionPage::retirerDepense(int index)
{
    if (!m_modele || index < 0 || index >= int(m_modele->depenses.size()))
        return;
    m_modele->depenses.erase(size_t(index));
    dessinerDepenses();
    actualiserTotaux();
}

void ReunionPage::retirerAide(int index)
{
    if (!m_modele || index < 0 || index >= int(m_modele->aides.size()))
        return;
    m_modele->aides.erase(size_t(index));
    dessinerDepenses();
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::ajouterDepense()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    caisse::OptionsDepense options;
    options.enCours = m_modele->mouvementsTous();
    options.enregistrer = false;
    options.reunionId = m_modele->reunionId;
    auto saisie = caisse::saisirDepense(this, org(), donnees(), m_devises, std::move(options));
    std::optional<Json> ligne = co_await std::move(saisie);
    if (!garde || !ligne || !m_modele)
        co_return;
    (*ligne)["date_mouvement"] = u8(credits::jour(m_modele->date));
    m_modele->depenses.push_back(std::move(*ligne));
    dessinerDepenses();
    actualiserTotaux();
}

QCoro::Task<> ReunionPage::activerCasSociaux()
{
    QPointer<ReunionPage> garde(this);
    if (!navigateur())
        co_return;
    auto t = navigateur()->pousser(registre::creer(QStringLiteral("ReglagesPage"), org(), QStringLiteral("Réglages protégés")));
    co_await std::move(t);
    if (garde)
        charger();
}

QCoro::Task<> ReunionPage::ajouterAide()
{
    if (!m_modele)
        co_return;
    QPointer<ReunionPage> garde(this);
    if (!equipe::verifierDroit(this, org(), QStringLiteral("depense")))
        co_return;
    const QList<CasSocial> cas = m_modele->casSociaux().liste;
    if (cas.isEmpty()) {
        appli::msg(this, QStringLiteral("Aucun cas social défini. Ajoute-les dans « Réglages protégés »."));
        co_return;
    }
    const ReunionModele &m = *m_modele;

    auto *d = new ui::DialogueSaisie(this, QStringLiteral("Aide sociale"), QString(), QStringLiteral("Ajouter"));
    d->setObjectName(QStringLiteral("dialogueAide"));
    // The beneficiary: typed by number or name, or picked from the list.
    auto *membre = new QComboBox(d);
    membre->setObjectName(QStringLiteral("membre"));
    membre->setEditable(true);
    membre->setInsertPolicy(QComboBox::NoInsert);
    membre->lineEdit()->setPlaceholderText(QStringLiteral("Membre bénéficiaire"));
    membre->setAccessibleName(QStringLiteral("Membre bénéficiaire"));
    for (const Json &r : m.membres)
        membre->addItem(json::valeurTexte(r, "numero") + QStringLiteral(". ") + json::valeurTexte(r, "nom_complet"),
                        json::valeurTexte(r, "id"));
    membre->completer()->setFilterMode(Qt::MatchContains);
    membre->completer()->setCompletionMode(QCompleter::PopupCompletion);
    membre->setCurrentIndex(-1);
    d->corps()->addWidget(membre);

    auto *legende = new QLabel(QStringLiteral("Cas social"), d);
    legende->setFont(ui::police(0.85, QFont::DemiBold));
    d->corps()->addWidget(legende);
    auto *groupe = new QButtonGroup(d);
    auto *flux = new ui::Flux(nullptr, 6);
    for (int i = 0; i < cas.size(); ++i) {
        auto *p = new ui::Puce(cas[i].nom, ui::Puce::Choix, d);
        p->setObjectName(QStringLiteral("cas_") + cas[i].code);
        p->setCheckable(true);
        groupe->addButton(p, i);
        flux->addWidget(p);
    }
    d->corps()->addLayout(flux);

    auto *rangee = new QHBoxLayout();
    auto *montant = new QLineEdit(d);
    montant->setObjectName(QStringLiteral("montantAide"));
    montant->setPlaceholderText(QStringLiteral("Montant de l'aide"));
    montant->setAccessibleName(QStringLiteral("Montant de l'aide"));
    montant->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    rangee->addWidget(montant, 1);
    auto *devise = new QComboBox(d);
    devise->setObjectName(QStringLiteral("deviseAide"));
    devise->setAccessibleName(QStringLiteral("Devise"));
    devise->addItems(m.choixDevises());
    devise->setCurrentIndex(std::max<qsizetype>(0, m.choixDevises().indexOf(m.reference)));
    rangee->addWidget(devise);
    d->corps()->addLayout(rangee);
    connect(groupe, &QButtonGroup::idClicked, d, [&cas, montant, devise](int i) {
        const CasSocial &c = cas[i];
        if (devise->findText(c.devise) < 0)
            devise->addItem(c.devise);
        devise->setCurrentText(c.devise);
        if (c.montant > 0)
            montant->setText(regles::fmtTaux(c.montant));
    });

    // The member: the chosen row, or the one whose text was typed whole.
    const auto membreChoisi = [membre]() {
        const int i = membre->findText(membre->currentText().trimmed(), Qt::MatchFixedString);
        return i < 0 ? membre->currentIndex() : i;
    };
    // A refused entry keeps the dialog open with what was typed.
    d->definirVerification([this, membreChoisi, groupe, montant, devise]() -> std::optional<QString> {
        if (!m_modele)
            return std::nullopt;
        const int i = membreChoisi();
        std::optional<QString> refus;
        if (i < 0 || i >= int(m_modele->membres.size()) || groupe->checkedId() < 0)
            refus = QStringLiteral("Choisis le membre, le cas social et le montant.");
        else
            refus = m_modele->refusMontantAide(montant->text(), devise->currentText());
        if (refus)
            appli::msg(this, *refus);
        return refus;
    });

    auto attente = ui::attendre(d);
    const int issue = co_await std::move(attente);
    if (!garde)
        co_return;
    d->deleteLater();
    if (issue != QDialog::Accepted || !m_modele)
        co_return;

    const int im = membreChoisi();
    const int ic = groupe->checkedId();
    const std::optional<Montant> lu = Montant::lire(montant->text(), devise->currentText(), m_modele->decDe(devise->currentText()));
    const double valeur = lu ? lu->valeur() : 0;
    if (im < 0 || im >= int(m_modele->membres.size()) || ic < 0 || !(valeur > 0)) {
        appli::msg(this, QStringLiteral("Choisis le membre, le cas social et le montant."));
        co_return;
    }
    const QString code = devise->currentText();
    // A custom role's ceiling holds for an aid as for any outflow.
    if (!equipe::verifierLimites(this, org(), code, valeur))
        co_return;
    if (const std::optional<QString> refus = m_modele->refusAide(donnees().mouvements(), code, valeur)) {
        auto *r = new ui::DialogueSaisie(this, QStringLiteral("Caisse de solidarité insuffisante"), *refus, QStringLiteral("Compris"),
                                         QString());
        r->setObjectName(QStringLiteral("dialogueSolidariteInsuffisante"));
        auto attenteRefus = ui::attendre(r);
        co_await std::move(attenteRefus);
        if (garde)
            r->deleteLater();
        co_return;
    }
    m_modele->aides.push_back(m_modele->ligneAide(m_modele->membres[size_t(im)], cas[ic], code, valeur));
    dessinerDepenses();
    actualiserTotaux();
}
