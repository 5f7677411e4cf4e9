#pragma once
// Transient message bars. A ZoneMessages lays itself over a host widget and
// shows one bar at a time at its bottom (above a bottom navigation), the
// next ones waiting their turn; each bar closes itself after its duration.
// Clicks go through a bar to what is under it.

#include <QFrame>
#include <QPointer>
#include <QQueue>
#include <QString>

class QLabel;

namespace ui {

class BarreMessage : public QFrame
{
    Q_OBJECT
public:
    BarreMessage(const QString &texte, int dureeMs, QWidget *parent);
    QString texte() const;
    int duree() const { return m_duree; }

private:
    QLabel *m_texte;
    int m_duree;
};

class ZoneMessages : public QWidget
{
    Q_OBJECT
public:
    // The toolkit's default display time of a bar.
    static constexpr int dureeParDefaut = 4000;

    explicit ZoneMessages(QWidget *hote);
    // Queues a bar; returns it (shown now, or when the earlier ones are done).
    BarreMessage *afficher(const QString &texte, int dureeMs = dureeParDefaut);
    BarreMessage *courante() const { return m_courante; }
    // The message area nearest to w: the one laid over w or over one of its
    // parents; null when there is none.
    static ZoneMessages *de(const QWidget *w);

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    static int basLibre(const QWidget *hote);
    void suivante();
    void placer();
    QPointer<BarreMessage> m_courante;
    QQueue<QPointer<BarreMessage>> m_file;
};

} // namespace ui
