// Loads arbitrary bytes as a component tree: every failure must end as an
// error line or an exception of ours, never as a crash or a hang.
#include "platform/Exception.h"
#include "core/vdPersistent.h"
#include "core/vdVariant.h"
#include "core/vdxVariables.h"
#include "core/vdxXMLSerializer.h"
#include "fuzz/FuzzApplication.h"

#include <QBuffer>
#include <QStringList>
#include <cstdint>

namespace {

// Loads the input into small component classes that exist to give the serializer properties of
// many types. The bytes are read three ways: as a whole tree under a root, which is then written
// back, as the attribute text of a single view, and as a variables file. Each way has its own try
// block, so an exception in one still lets the next run. The root is shared by the first two, so
// the second starts from whatever the first left in it.
class FuzzFont : public TvdPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_CLASSINFO("default:Size", "10")
public:
    QString Name() const { return m_name; }
    void SetName(const QString &n) { m_name = n; }
    int Size() const { return m_size; }
    void SetSize(int s) { m_size = s; }

private:
    QString m_name;
    // Equals the default:Size class info above; change both together.
    int m_size = 10;
};

// Covers numbers, an enum, flags, text, a list, a Variant, a nested object and a reference to
// another view. Font has no setter, so a reader can only change the existing object in place,
// while Link can be pointed elsewhere.
class FuzzView : public TvdComponent, public IvdxSerializerHooks {
    Q_OBJECT
    Q_PROPERTY(double Left READ Left WRITE SetLeft)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(Kind Mode READ Mode WRITE SetMode)
    Q_PROPERTY(Flags Options READ Options WRITE SetOptions)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(qint64 Big READ Big WRITE SetBig)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QStringList Lines READ Lines WRITE SetLines)
    Q_PROPERTY(FuzzFont *Font READ Font)
    Q_PROPERTY(FuzzView *Link READ Link WRITE SetLink)
    Q_PROPERTY(Variant Value READ Value WRITE SetValue)
public:
    enum Kind { kA, kB, kC };
    Q_ENUM(Kind)
    enum Flag { f1 = 1, f2 = 2, f4 = 4 };
    Q_DECLARE_FLAGS(Flags, Flag)
    Q_FLAG(Flags)

    Q_INVOKABLE explicit FuzzView(TvdComponent *owner = nullptr) : TvdComponent(owner) {}
    // The view owns its font, and Font() lends it out without giving it away.
    ~FuzzView() override { delete m_font; }
    double Left() const { return m_left; }
    void SetLeft(double v) { m_left = v; }
    int Count() const { return m_count; }
    void SetCount(int v) { m_count = v; }
    Kind Mode() const { return m_mode; }
    void SetMode(Kind v) { m_mode = v; }
    Flags Options() const { return m_options; }
    void SetOptions(Flags v) { m_options = v; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    qint64 Big() const { return m_big; }
    void SetBig(qint64 v) { m_big = v; }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &v) { m_caption = v; }
    QStringList Lines() const { return m_lines; }
    void SetLines(const QStringList &v) { m_lines = v; }
    FuzzFont *Font() const { return m_font; }
    FuzzView *Link() const { return m_link; }
    // The link is not owned. The old target is unregistered before the new one is stored, so
    // setting the same view again leaves it registered, and null just clears the link.
    void SetLink(FuzzView *v)
    {
        if (m_link)
            m_link->RemoveFreeNotification(this);
        m_link = v;
        if (v)
            v->FreeNotification(this);
    }
    Variant Value() const { return m_value; }
    void SetValue(const Variant &v) { m_value = v; }

    bool vdxHasBounds() const override { return true; }
    // The letter naming the bound is ignored: whichever one is set ends up in Left.
    void vdxSetBound(char, double v) override { m_left = v; }
    bool vdxIsMemoView() const override { return true; }
    // Kept apart from Caption, so memo text reaches the object through the hooks and not through a
    // property.
    QString vdxMemoText() const override { return m_text; }
    void vdxSetMemoText(const QString &t) override { m_text = t; }

protected:
    // Clears the link when its target is removed; without this, SetLink would later call into a
    // deleted view.
    void Notification(TvdComponent *c, Operation op) override
    {
        TvdComponent::Notification(c, op);
        if (op == opRemove && c == m_link)
            m_link = nullptr;
    }

private:
    double m_left = 0;
    int m_count = 0;
    Kind m_mode = kA;
    Flags m_options;
    bool m_visible = true;
    qint64 m_big = 0;
    QString m_caption, m_text;
    QStringList m_lines;
    FuzzFont *m_font = new FuzzFont;
    FuzzView *m_link = nullptr;
    Variant m_value;
};

class FuzzRoot : public TvdComponent {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
public:
    Q_INVOKABLE explicit FuzzRoot(TvdComponent *owner = nullptr) : TvdComponent(owner) {}
    QString Title() const { return m_title; }
    void SetTitle(const QString &t) { m_title = t; }

private:
    QString m_title;
};

} // namespace

VD_FUZZ_INITIALIZE()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The static initialiser registers the classes once per process, although this function runs
    // for every input.
    static const bool registered = [] {
        vdRegisterClass<FuzzView>();
        vdRegisterClass<FuzzRoot>();
        return true;
    }();
    (void)registered;

    QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    FuzzRoot root;
    // Gives the input a component that is already there, which it can name or collide with.
    auto *existing = new FuzzView(&root);
    existing->SetName("Existing");
    try {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TvdxXMLSerializer s(&buf);
        s.ReadRootComponent(&root);
        // What was read must write back.
        QByteArray out;
        QBuffer outBuf(&out);
        outBuf.open(QIODevice::WriteOnly);
        TvdxXMLSerializer w(&outBuf);
        // Reached only if the read did not throw, since both share one try block.
        w.WriteRootComponent(&root);
    } catch (const Exception &) {
    }
    // The same bytes as attribute text of one object, and as a variables file.
    try {
        TvdxXMLSerializer s;
        s.SetOwner(&root);
        // On the stack although root is its owner: it is declared after root and so is destroyed
        // first.
        FuzzView v(&root);
        s.XMLToObj(QString::fromUtf8(bytes), &v);
        // Called while v is still alive, as a pending reference may belong to it.
        s.ResolveFixups();
    } catch (const Exception &) {
    }
    try {
        QBuffer buf(&bytes);
        buf.open(QIODevice::ReadOnly);
        TvdxVariables vars;
        vars.LoadFromStream(buf);
    } catch (const Exception &) {
    }
    return 0;
}

#include "fuzz_serializer.moc"
