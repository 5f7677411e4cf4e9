#pragma once
// Transient message bars. A ZoneMessages lays itself over a host widget and
// shows one bar at a time at its bottom (above a bottom navigation), the
// next ones waiting their turn; each bar closes itself after its duration.
// A bar speaks of what was just done on the page in sight: once the person
// moves on (another page or a dialog shows), it goes, with those waiting,
// unless it was made to outlive its page. What a later gesture says replaces
// what earlier ones said, and a page that closes done takes with it what it
// said before the gesture that finished it: a refusal the person has since
// mended is no longer true. Clicks go through a bar to what is under it.

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QQueue>
#include <QString>

class QLabel;

namespace ui {

class BarreMessage : public QFrame
{
    Q_OBJECT
public:
    BarreMessage(const QString &texte, int dureeMs, QWidget *parent, bool survit = false);
    QString texte() const;
    int duree() const { return m_duree; }
    // Whether it stays when another page or a dialog shows.
    bool survit() const { return m_survit; }
    // The count of the person's gestures when it was said.
    quint64 geste() const { return m_geste; }

private:
    friend class ZoneMessages;
    QLabel *m_texte;
    int m_duree;
    bool m_survit;
    quint64 m_geste = 0;
};

class ZoneMessages : public QWidget
{
    Q_OBJECT
public:
    // The toolkit's default display time of a bar.
    static constexpr int dureeParDefaut = 4000;

    explicit ZoneMessages(QWidget *hote);
    // Queues a bar; returns it (shown now, or when the earlier ones are done).
    // survit keeps it through a change of page. source: the widget it speaks
    // for; when the page holding it closes with a result after a later
    // gesture of the person, the bar goes.
    BarreMessage *afficher(
        const QString &texte, int dureeMs = dureeParDefaut, bool survit = false, const QWidget *source = nullptr);
    BarreMessage *courante() const { return m_courante; }
    // The message area nearest to w: the one laid over w or over one of its
    // parents; null when there is none.
    static ZoneMessages *de(const QWidget *w);
    // A gesture of the person starts (a press, a key, or a driver acting as
    // the person would): what it opens next closes the bars said before.
    static void geste();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    static int basLibre(const QWidget *hote);
    void suivante();
    void placer();
    void suivrePages(bool suivre);
    void pageChangee();
    // Takes away the bars said before the person's latest gesture (not
    // those meant to outlive their page).
    void retirerDepassees();
    void retirer(BarreMessage *b);
    QPointer<BarreMessage> m_courante;
    // The person's gestures counted so far, and the count when the current
    // bar appeared.
    static quint64 s_gestes;
    quint64 m_gesteVu = 0;
    bool m_suitPages = false;
    QList<QMetaObject::Connection> m_navigateurs;
    QQueue<QPointer<BarreMessage>> m_file;
};

} // namespace ui
