#pragma once
// Large buffers of working memory. An organisation's movements are held in
// one buffer of tens of megabytes, their views in buffers of megabytes;
// touched page by page, a new buffer costs a fault per 4 KiB page (over
// 10 µs each on the machines measured: more than filling it). Where the
// system has large pages, such a buffer is asked to be backed by them: a
// few dozen faults instead of thousands.

#include <QObject>
#include <QTimer>

#include <cstddef>

namespace memoire_vive {

// The capacity to ask for a buffer of at least that many bytes, so that the
// memory the allocator maps for it is whole large pages (2 MiB each, at a
// 2 MiB boundary): a buffer of megabytes is then backed by large pages from
// its first byte to its last, not only in the middle. The size itself under
// a few megabytes, or where nothing is gained.
std::size_t capacitePourGrandesPages(std::size_t octets);

// Asks that the not yet touched memory [debut, debut + octets) be backed by
// large pages when the system offers them; does nothing elsewhere, or for a
// buffer under a few megabytes.
void preferGrandesPages(void *debut, std::size_t octets);

// Gives the system back the free memory that the allocator keeps for later
// (after a page holding hundreds of megabytes is left, say), but reserve
// bytes at the top of the main heap. Costs a walk of the heaps, and the
// pages given back fault in again when next used: called when the program
// rests (Repos), not per allocation nor per page.
void rendreAuSysteme(std::size_t reserve = 0);

// What a rest keeps of the free top of the heap: the next page reuses it
// without a fault. (Buffers of megabytes are mapped apart by the C library
// and go back whole, at once, when freed; its thresholds are left to adapt
// by themselves: fixed lower, every such buffer would be faulted in anew
// each time, over 10 µs a page on the machines measured.)
constexpr std::size_t kReserve = std::size_t(32) << 20;

// Gives the free memory back once the program has rested a few seconds:
// every sign of activity (a page opened or left, a key, a click) starts the
// wait again. A page left then opened at once finds the memory the allocator
// kept, instead of faulting it back in page by page.
class Repos : public QObject
{
    Q_OBJECT
public:
    static constexpr int kDelaiMs = 4000;

    // The one of the program, made on the first call (after the
    // application object).
    static Repos &instance();

    // A sign of activity: the memory goes back kDelaiMs after the last one.
    void activite();
    // Whether a rest is awaited.
    bool enAttente() const { return m_minuteur.isActive(); }
    // The wait (tests shorten it).
    void definirDelai(int ms) { m_minuteur.setInterval(ms); }

signals:
    // Once the memory went back to the system, after a rest.
    void memoireRendue();

protected:
    bool eventFilter(QObject *objet, QEvent *evenement) override;

private:
    explicit Repos(QObject *parent);
    void rendre();

    QTimer m_minuteur;
    bool m_filtre = false;
};

} // namespace memoire_vive
