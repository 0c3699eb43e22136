// Affine matrices and the transform lists of "transform", "gradientTransform"
// and "patternTransform".
#pragma once
#include "svg/vdSVGValues.h"

#include <QString>
#include <array>
#include <memory>
#include <span>
#include <vector>

// x' = a*x + c*y + e, y' = b*x + d*y + f.
struct TSVGTransform {
    float a = 0, b = 0, c = 0, d = 0, e = 0, f = 0;
};

TSVGTransform IdentityMatrix();
// All six values 0: a matrix not computed yet.
bool IsEmptyMatrix(const TSVGTransform &m);
bool SameMatrix(const TSVGTransform &m1, const TSVGTransform &m2);
// M1 applies first, then M2.
TSVGTransform MultiplyMatrix(const TSVGTransform &m1, const TSVGTransform &m2);
inline TSVGTransform MatrixOf(float a, float b, float c, float d, float e, float f) { return {a, b, c, d, e, f}; }
TSVGTransform TranslationMatrix(float tx, float ty);
TSVGTransform ScaleMatrix(float sx, float sy);
TSVGTransform RotationMatrix(float radians);
TSVGTransform SkewMatrix(float tanX, float tanY);
TSinglePoint TransformPoint(const TSVGTransform &m, const TSinglePoint &p);

enum TCSSTransformFunction : uint8_t {
    tf_matrix, tf_rotate, tf_scale, tf_scaleX, tf_scaleY, tf_skew, tf_skewX, tf_skewY, tf_translate,
    tf_translateX, tf_translateY, tf_unknown,
};

using TSVGDirectionArray = std::vector<TSVGDirection>;

class TCSSTransformObj {
public:
    // Functions take at most this many arguments (matrix).
    static constexpr int MaxArguments = 6;

    TCSSTransformObj() = default;
    TCSSTransformObj(QStringView name, QStringView values);
    static TCSSTransformObj CreateMatrix(const TSVGTransform &m);

    TCSSTransformFunction Func() const { return m_func; }
    std::span<const TSVGLength> RawData() const { return {m_rawData.data(), size_t(m_count)}; }
    std::span<const TSVGDirection> Direction() const { return {m_direction.data(), size_t(m_count)}; }
    void GetRawData(TSVGLengthArray &rawData, TSVGDirectionArray &direction) const;
    // Takes its share of resolved numbers from Current on; angles become
    // radians, skew angles tangents.
    void SetData(const std::vector<float> &data, size_t &current);
    // The same from the function's own count of numbers.
    void SetValues(const float *data, int count);
    TSVGTransform GetMatrix() const;

private:
    TCSSTransformFunction m_func = tf_unknown;
    uint8_t m_count = 0;     // arguments in m_rawData and m_direction
    uint8_t m_dataCount = 0; // resolved numbers in m_data
    std::array<TSVGLength, MaxArguments> m_rawData{};
    std::array<float, MaxArguments> m_data{};
    std::array<TSVGDirection, MaxArguments> m_direction{};
};

class TCSSSVGTransformList {
public:
    TCSSSVGTransformList() = default;
    explicit TCSSSVGTransformList(const QString &s);
    TCSSSVGTransformList(const TCSSSVGTransformList &other) = default;
    TCSSSVGTransformList &operator=(const TCSSSVGTransformList &) = delete;

    int Count() const { return int(m_items.size()); }
    const TCSSTransformObj &Item(int i) const { return m_items[size_t(i)]; }
    TCSSTransformObj &Item(int i) { return m_items[size_t(i)]; }
    void GetRawData(TSVGLengthArray &rawData, TSVGDirectionArray &direction) const;
    void SetData(const std::vector<float> &data);
    TSVGTransform GetMatrix() const;
    void SetTransform(const TSVGTransform &m);

private:
    std::vector<TCSSTransformObj> m_items;
};
