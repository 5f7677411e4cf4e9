#include "donors/ui/tableau_bord_page.h"

#include "base/theme.h"
#include "core/horsligne.h"
#include "donors/bailleurs.h"
#include "engine/credits.h"
#include "platform/ui/barres_h.h"
#include "platform/ui/colonnes_mois.h"
#include "documents/ui/partage.h"
#include "platform/ui/controles.h"
#include "platform/ui/flux.h"
#include "platform/ui/style.h"
#include "platform/ui/texte_lignes.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QToolTip>
#include <QHash>
#include <QPainter>
#include <QTimer>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// The icons of the page, drawn once per name and colour.
QPixmap iconeTableau(const QString &nom, const QColor &couleur, int taille)
{
    static QHash<QString, QPixmap> cache;
    const QString cle = nom + u'|' + couleur.name() + u'|' + QString::number(taille);
    auto it = cache.constFind(cle);
    if (it == cache.constEnd())
        it = cache.insert(cle, ui::imageIcone(nom, couleur, taille));
    return *it;
}

// A card holding a bold title in the action colour.
ui::Carte *carteTitree(const QString &titre, const QString &icone, QWidget *parent, QVBoxLayout **corps)
{
    auto *c = new ui::Carte(parent);
    c->setProperty("titre", titre);
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(14, 14, 14, 14);
    v->setSpacing(6);
    auto *tete = new QHBoxLayout;
    tete->setSpacing(8);
    if (!icone.isEmpty()) {
        auto *i = new QLabel(c);
        i->setPixmap(iconeTableau(icone, theme::em(), 20));
        i->setFixedSize(20, 20);
        tete->addWidget(i, 0, Qt::AlignTop);
    }
    // One line, cut when the column is narrow: a page of many cards
    // measures no title.
    auto *t = ui::texteLignes(titre, 1.0, QFont::Bold, theme::em(), c);
    t->setObjectName(QStringLiteral("titreCarte"));
    tete->addWidget(t, 1);
    v->addLayout(tete);
    *corps = v;
    return c;
}

// The rows of a card, painted: the label at the left, cut with an ellipsis
// when the room runs out, the value at the right in semi-bold, in the
// losses colour for an alert.
class RangeesCarte : public QWidget
{
public:
    RangeesCarte(QList<tableau_bord::Rangee> rangees, QWidget *parent) : QWidget(parent), m_rangees(std::move(rangees))
    {
        setObjectName(QStringLiteral("rangees"));
        m_libelle = ui::police(0.93);
        m_valeur = ui::police(0.93, QFont::DemiBold);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QStringList lignes;
        for (const tableau_bord::Rangee &r : m_rangees)
            lignes << r.libelle + QStringLiteral(" : ") + r.valeur;
        setAccessibleName(lignes.join(u'\n'));
    }
    const QList<tableau_bord::Rangee> &rangees() const { return m_rangees; }
    QSize sizeHint() const override { return {240, hauteur()}; }
    QSize minimumSizeHint() const override { return {120, hauteur()}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        const int h = pas();
        int y = 0;
        for (const tableau_bord::Rangee &r : m_rangees) {
            p.setFont(m_valeur);
            const QFontMetrics mv = p.fontMetrics();
            const int lv = std::min(width() / 2, mv.horizontalAdvance(r.valeur) + 2);
            p.setPen(r.alerte ? theme::bord() : theme::texte());
            p.drawText(QRect(width() - lv, y, lv, h), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                mv.elidedText(r.valeur, Qt::ElideRight, lv));
            p.setFont(m_libelle);
            p.setPen(theme::texte());
            const int ll = std::max(0, width() - lv - 12);
            p.drawText(QRect(0, y, ll, h), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                p.fontMetrics().elidedText(r.libelle, Qt::ElideRight, ll));
            y += h;
        }
    }

private:
    int pas() const { return QFontMetrics(m_valeur).height() + 5; }
    int hauteur() const { return int(m_rangees.size()) * pas(); }
    QList<tableau_bord::Rangee> m_rangees;
    QFont m_libelle, m_valeur;
};

// A card of figures drawn whole by itself: its icon and one-line title
// painted in the palette in force when it is painted (a change of palette
// recolours them at once), its rows one child ("rangees"). No layout and no
// label: a dashboard holds dozens of them and none is measured.
class CarteChiffresPeinte : public ui::Carte
{
public:
    CarteChiffresPeinte(
        const QString &titre, QList<tableau_bord::Rangee> rangees, const QString &icone, QWidget *parent)
        : ui::Carte(parent), m_titre(titre), m_icone(icone), m_police(ui::police(1.0, QFont::Bold))
    {
        setProperty("titre", titre);
        setAccessibleName(titre);
        m_rangees = new RangeesCarte(std::move(rangees), this);
        // As tall as the row of cards it stands in, its rows at the top.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override { return {m_rangees->sizeHint().width() + 2 * kMarge, hauteur()}; }
    QSize minimumSizeHint() const override { return {m_rangees->minimumSizeHint().width() + 2 * kMarge, hauteur()}; }

protected:
    void resizeEvent(QResizeEvent *e) override
    {
        ui::Carte::resizeEvent(e);
        m_rangees->setGeometry(
            kMarge, kMarge + tete() + kEspace, std::max(0, width() - 2 * kMarge), m_rangees->sizeHint().height());
    }
    void changeEvent(QEvent *e) override
    {
        ui::Carte::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) {
            m_police = ui::police(1.0, QFont::Bold);
            updateGeometry();
        }
    }
    void paintEvent(QPaintEvent *e) override
    {
        ui::Carte::paintEvent(e);
        QPainter p(this);
        int x = kMarge;
        if (!m_icone.isEmpty()) {
            p.drawPixmap(QPoint(x, kMarge), iconeTableau(m_icone, theme::em(), kIcone));
            x += kIcone + 8;
        }
        const QFontMetrics m(m_police);
        const int large = std::max(0, width() - kMarge - x);
        p.setFont(m_police);
        p.setPen(theme::em());
        p.drawText(QRect(x, kMarge, large, tete()), Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip,
            m.elidedText(m_titre, Qt::ElideRight, large));
    }
    bool event(QEvent *e) override
    {
        // The whole title when the column cuts it.
        if (e->type() == QEvent::ToolTip) {
            const int large = width() - 2 * kMarge - (m_icone.isEmpty() ? 0 : kIcone + 8);
            if (QFontMetrics(m_police).horizontalAdvance(m_titre) > large)
                QToolTip::showText(static_cast<QHelpEvent *>(e)->globalPos(), m_titre, this);
            else
                QToolTip::hideText();
            return true;
        }
        return ui::Carte::event(e);
    }

private:
    static constexpr int kMarge = 14, kEspace = 6, kIcone = 20;
    int tete() const { return std::max(m_icone.isEmpty() ? 0 : kIcone, QFontMetrics(m_police).lineSpacing()); }
    int hauteur() const { return 2 * kMarge + tete() + kEspace + m_rangees->sizeHint().height(); }
    QString m_titre, m_icone;
    QFont m_police;
    RangeesCarte *m_rangees;
};

// A chart's card, empty until it is first painted, when its title and chart
// are built: an answer holds one per donor and currency, and only those
// scrolled into view cost their widgets.
class CarteGraphe : public ui::Carte
{
public:
    CarteGraphe(const QString &nom, const QString &titre, int hauteur, std::function<QWidget *(QWidget *)> graphe,
        QWidget *parent)
        : ui::Carte(parent), m_titre(titre), m_graphe(std::move(graphe))
    {
        setObjectName(nom);
        setProperty("titre", titre);
        setMinimumHeight(hauteur + 2 * kMarge);
    }
    void construire()
    {
        if (!m_graphe)
            return;
        auto *l = new QVBoxLayout(this);
        l->setContentsMargins(kMarge, kMarge, kMarge, kMarge);
        l->setSpacing(8);
        auto *t = ui::texteColore(m_titre, 1.0, QFont::Bold, theme::em(), this);
        t->setObjectName(QStringLiteral("titreCarte"));
        l->addWidget(t);
        QWidget *g = m_graphe(this);
        m_graphe = nullptr;
        l->addWidget(g);
        t->show();
        g->show();
    }

protected:
    void paintEvent(QPaintEvent *e) override
    {
        ui::Carte::paintEvent(e);
        if (m_graphe && !m_demande) {
            m_demande = true;
            QTimer::singleShot(0, this, [this]() { construire(); });
        }
    }

private:
    static constexpr int kMarge = 14;
    QString m_titre;
    std::function<QWidget *(QWidget *)> m_graphe;
    bool m_demande = false;
};

// Two screens of charts and more: the next lot is built as the page
// scrolls near the end of the last.
constexpr int kGraphesParLot = 10;

QString texteBarre(double v)
{
    return credits::fmtd(v, v == std::floor(v) ? 0 : 2);
}

// Said above the figures when they are the copy kept on the device.
QWidget *noteHorsLigne(const Json &r, QWidget *parent)
{
    auto *note = new ui::Carte(parent);
    note->setObjectName(QStringLiteral("noteHorsLigne"));
    note->setStyleSheet(
        QStringLiteral("ui--Carte#noteHorsLigne { background: %1; }").arg(theme::couleurFondAttention().name()));
    auto *h = new QHBoxLayout(note);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(12);
    auto *icone = new QLabel(note);
    icone->setPixmap(ui::imageIcone(QStringLiteral("cloud_off"), theme::couleurAttention(), 22));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->addWidget(ui::texteColore(tableau_bord::kHorsLigne, 1.0, QFont::Bold,
        theme::encreSurFond(theme::couleurAttention(), theme::couleurFondAttention()), note));
    auto *sous = ui::texteColore(tableau_bord::noteHorsLigne(r), 0.9, QFont::Normal, theme::texte(), note);
    sous->setObjectName(QStringLiteral("sousTitreHorsLigne"));
    textes->addWidget(sous);
    h->addLayout(textes, 1);
    return note;
}

QWidget *noteInvite(const QString &texte, QWidget *parent)
{
    auto *c = new ui::Carte(parent);
    c->setObjectName(QStringLiteral("noteInvite"));
    c->definirSurlignee(true);
    auto *v = new QVBoxLayout(c);
    v->setContentsMargins(14, 12, 14, 12);
    // The size of the other notes of the page, not a fixed point size
    // that outgrew them at the user's text scale.
    auto *t = ui::texteColore(texte, 0.9, QFont::Normal, theme::texte(), c);
    t->setObjectName(QStringLiteral("texteInvite"));
    v->addWidget(t);
    return c;
}

// The cards of figures in as many columns as the width holds.
QWidget *cartesChiffres(const QList<tableau_bord::CarteChiffres> &liste, QWidget *parent)
{
    auto *cartes = new QWidget(parent);
    cartes->setObjectName(QStringLiteral("cartes"));
    auto *flux = ui::Flux::colonnes(300, 12);
    flux->alignerEnHaut();
    flux->setContentsMargins(0, 0, 0, 0);
    cartes->setLayout(flux);
    for (const tableau_bord::CarteChiffres &c : liste) {
        QWidget *w = TableauBordPage::carte(c.titre, c.rangees, c.icone, cartes);
        flux->addWidget(c.apparition >= 0 ? static_cast<QWidget *>(new ui::Apparition(w, c.apparition, cartes)) : w);
    }
    return cartes;
}

// A chart's card, built the first time it is painted (title and chart).
QWidget *carteGraphe(
    const QString &nom, const QString &titre, int hauteur, std::function<QWidget *(QWidget *)> graphe, QWidget *parent)
{
    return new CarteGraphe(nom, titre, hauteur, std::move(graphe), parent);
}

} // namespace

TableauBordPage::TableauBordPage(Json org, QWidget *parent)
    : ui::PageDefilante(tableau_bord::titreDoc(tableau_bord::bailleurDe(org)), parent, 1200), m_org(std::move(org)),
      m_bailleur(tableau_bord::bailleurDe(m_org))
{
    setObjectName(QStringLiteral("tableauBord"));
    barre()->ajouterActualisation([this]() { actualiser(); });
    montrerEtat(QString());
    charge();
}

QCoro::Task<Json> TableauBordPage::charger()
{
    QPointer<TableauBordPage> garde(this);
    auto t = Local::vueServeur(Local::Vue{.cle = tableau_bord::cleCopie(json::texte(m_org, "id")),
        .procedure = QStringLiteral("tableau_bailleur"),
        .parametres = Json{{"p_org", json::champ(m_org, "id")}},
        .secondes = 25,
        .forme = [](const Json &r) { return bailleurs::_m(r); },
        .copieSansProcedure = true,
        .copieCarte = true});
    Json r = co_await std::move(t);
    const bool copie = json::booleen(r, "_hors_ligne");
    r.erase("_hors_ligne");
    if (garde)
        m_horsLigne = copie;
    co_return r;
}

void TableauBordPage::actualiser()
{
    charge();
}

QCoro::Task<> TableauBordPage::charge()
{
    QPointer<TableauBordPage> garde(this);
    const int generation = ++m_generation;
    Json r;
    QString erreur;
    try {
        auto t = charger();
        r = co_await std::move(t);
    } catch (...) {
        erreur = tableau_bord::texteEchec(std::current_exception());
    }
    if (!garde || generation != m_generation)
        co_return;
    if (!erreur.isEmpty()) {
        m_reponse = Json();
        montrerEtat(erreur);
    } else {
        afficherReponse(std::move(r), m_horsLigne);
    }
    emit chargementTermine();
}

void TableauBordPage::afficherReponse(Json reponse, bool horsLigne)
{
    m_reponse = std::move(reponse);
    m_horsLigne = horsLigne;
    m_etat.clear();
    afficher();
}

void TableauBordPage::reconstruire()
{
    // The cards' titles and icons follow the palette as they paint; the
    // notes, the header and the charts' titles took its colours when built.
    if (!m_etat.isEmpty())
        montrerEtat(m_etat);
    else if (!m_reponse.is_null())
        afficher();
}

void TableauBordPage::montrerEtat(const QString &texte)
{
    m_etat = texte;
    viderCorps();
    if (texte.isEmpty()) {
        ajouterAttente();
    } else {
        auto *l = ui::texteColore(texte, 1.0, QFont::Normal, theme::texte(), contenu());
        l->setObjectName(QStringLiteral("etatPage"));
        l->setAlignment(Qt::AlignCenter);
        l->setContentsMargins(24, 24, 24, 24);
        corps()->addWidget(l);
    }
    montrerCorps();
}

QWidget *TableauBordPage::carte(
    const QString &titre, const QList<tableau_bord::Rangee> &rangees, const QString &icone, QWidget *parent)
{
    return new CarteChiffresPeinte(titre, rangees, icone, parent);
}

void TableauBordPage::afficher()
{
    viderCorps();
    const Json &r = m_reponse;
    const tableau_bord::Affichage a = tableau_bord::affichage(r, m_bailleur);

    if (m_horsLigne)
        corps()->addWidget(noteHorsLigne(r, contenu()));

    auto *entete = ui::texteColore(a.entete, 0.93, QFont::Normal, theme::gris(), contenu());
    entete->setObjectName(QStringLiteral("entete"));
    corps()->addWidget(entete);

    if (a.noteInvite)
        corps()->addWidget(noteInvite(*a.noteInvite, contenu()));
    if (!a.cartes.isEmpty())
        corps()->addWidget(cartesChiffres(a.cartes, contenu()));

    // The charts a lot at a time: an answer holds one per donor and
    // currency, hundreds in a large network, and the page shows the first
    // ones at once. Their box keeps the cards after them below the last.
    const int nGraphes = int(a.evolutions.size() + a.utilisations.size());
    if (nGraphes > 0) {
        auto *graphes = new QWidget(contenu());
        graphes->setObjectName(QStringLiteral("graphes"));
        auto *v = new QVBoxLayout(graphes);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(corps()->spacing());
        corps()->addWidget(graphes);
        auto donnees = std::make_shared<const tableau_bord::Affichage>(a);
        construireParLots(nGraphes, kGraphesParLot, [graphes, v, donnees](int i) {
            QWidget *carte = nullptr;
            if (i < donnees->evolutions.size()) {
                const tableau_bord::Evolution &e = donnees->evolutions[i];
                carte = carteGraphe(
                    QStringLiteral("evolution"), e.titre, 180,
                    [e](QWidget *parent) -> QWidget * {
                        return new ColonnesMois(
                            e.mois, e.recu, e.utilise, QStringLiteral("Reçu"), QStringLiteral("Utilisé"), parent);
                    },
                    graphes);
            } else {
                const tableau_bord::Utilisation &u = donnees->utilisations[i - donnees->evolutions.size()];
                QList<LigneBarre> barres;
                for (const auto &[libelle, valeur] : u.barres)
                    barres << LigneBarre{libelle, valeur};
                carte = carteGraphe(
                    QStringLiteral("utilisation"), u.titre, 30 + int(barres.size()) * 24,
                    [barres](QWidget *parent) -> QWidget * { return new BarresH(barres, &texteBarre, parent); },
                    graphes);
            }
            v->addWidget(carte);
            carte->show();
        });
    }

    if (!a.documents.isEmpty())
        corps()->addWidget(carteDocuments(a.documents));

    // The funds received, as wide as the cards above and below it: alone
    // in a grid of columns it stood as a narrow card in a wide window.
    if (a.fondsRecus) {
        QWidget *c = carte(a.fondsRecus->titre, a.fondsRecus->rangees, a.fondsRecus->icone, contenu());
        c->setObjectName(QStringLiteral("fondsRecus"));
        corps()->addWidget(c);
    }

    corps()->addWidget(boutonPartager(a.partager), 0, Qt::AlignLeft);

    auto *fin = ui::texteColore(tableau_bord::kNoteFin, 0.79, QFont::Normal, theme::gris(), contenu());
    fin->setObjectName(QStringLiteral("noteFin"));
    corps()->addWidget(fin);
    corps()->addStretch(1);
    montrerCorps();
}

QWidget *TableauBordPage::carteDocuments(const QList<tableau_bord::DocumentPartage> &documents)
{
    QVBoxLayout *v = nullptr;
    ui::Carte *c = carteTitree(QStringLiteral("Rapports et documents"), QString(), contenu(), &v);
    c->setObjectName(QStringLiteral("documents"));
    for (const tableau_bord::DocumentPartage &d : documents)
        v->addWidget(ligneDocument(d, c));
    return c;
}

QWidget *TableauBordPage::ligneDocument(const tableau_bord::DocumentPartage &d, QWidget *parent)
{
    auto *ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("document"));
    auto *h = new QHBoxLayout(ligne);
    h->setContentsMargins(0, 4, 0, 4);
    h->setSpacing(10);
    auto *icone = new QLabel(ligne);
    icone->setPixmap(iconeTableau(QStringLiteral("description"), theme::em(), 20));
    h->addWidget(icone, 0, Qt::AlignTop);
    auto *textes = new QVBoxLayout;
    textes->setSpacing(2);
    textes->addWidget(ui::texteColore(d.titre, 0.95, QFont::DemiBold, theme::texte(), ligne));
    if (!d.sousTitre.isEmpty()) {
        auto *s = ui::texteColore(d.sousTitre, 0.85, QFont::Normal, theme::gris(), ligne);
        // Four lines at most, the rest cut.
        s->setMaximumHeight(QFontMetrics(s->font()).lineSpacing() * 4 + 2);
        s->setToolTip(d.sousTitre);
        textes->addWidget(s);
    }
    h->addLayout(textes, 1);
    if (d.lien) {
        auto *ouvrir = new QToolButton(ligne);
        ouvrir->setObjectName(QStringLiteral("ouvrirLien"));
        ouvrir->setIcon(ui::icone(QStringLiteral("open_in_new"), theme::em(), 20));
        ouvrir->setToolTip(QStringLiteral("Ouvrir"));
        ouvrir->setAccessibleName(QStringLiteral("Ouvrir ") + d.titre);
        ouvrir->setAutoRaise(true);
        const QString lien = *d.lien;
        connect(ouvrir, &QToolButton::clicked, this, [this, lien]() { recu::_ouvrir(this, lien); });
        h->addWidget(ouvrir, 0, Qt::AlignVCenter);
    }
    return ligne;
}

QWidget *TableauBordPage::boutonPartager(const QString &texte)
{
    auto *partager = new ui::BoutonPlein(texte, contenu());
    partager->setObjectName(QStringLiteral("partager"));
    partager->setIcon(ui::icone(QStringLiteral("share"), ui::encreSurOr(), 18));
    partager->setToolTip(QStringLiteral("Ctrl+P"));
    partager->setShortcut(QKeySequence::Print);
    connect(partager, &QPushButton::clicked, this, [this]() { this->partager(); });
    return partager;
}

QCoro::Task<> TableauBordPage::partager()
{
    QPointer<TableauBordPage> garde(this);
    auto t = recu::partagerDoc(this, document(m_reponse));
    co_await std::move(t);
    if (!garde)
        co_return;
}
