/*
 * Checks the world-space side of Transform: matrices, points, directions, scale types, the matrix
 * cache and the setters that take world values. Most tests build a chain or a small tree from
 * known local values and compare the results with a product taken one level at a time or with
 * numbers worked out by hand. The cache is the shared state to watch: reading a world matrix fills
 * it for the transform and some ancestors, a notifying write drops it for the whole subtree, and a
 * silent write leaves it stale. For that reason many tests fill the caches first, then write, and
 * only then look. The later tests feed in zero, unnormalised and non-finite values and state what
 * must be stored and which transforms must stay untouched.
 */
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include "Runtime/BaseObject/Tests/TransformTestSupport.h"
#include "Runtime/Core/Math.h"

namespace
{
class TransformWorldSpace : public TransformSceneTest
{
};

// Builds a unit quaternion from half the angle. A quarter turn about z, for instance, gives about
// (0, 0, 0.7071, 0.7071). The axis may have any length except zero.
Quaternionf AxisAngle(const Vector3f& axis, float radians)
{
    const Vector3f unit = Normalize(axis);
    const float s = std::sin(radians * 0.5F);
    return Quaternionf(unit.x * s, unit.y * s, unit.z * s, std::cos(radians * 0.5F));
}

const float kQuarterTurn = 1.5707964F;

// Level i of a chain with uniform positive scales, turning about changing axes.
void UniformLevel(int level, Vector3f& position, Quaternionf& rotation, Vector3f& scale)
{
    // The y part of the axis below is 1 at each level, so it can always be normalised. Scales
    // alternate between 1.5 and 0.8, which keeps the total over five levels near 1: 1.5^3 x 0.8^2
    // = 2.16.
    position = Vector3f(0.5F * level - 1.0F, 1.0F, 0.25F * (level % 3));
    rotation = AxisAngle(Vector3f(1.0F + level % 2, 1.0F, 0.5F * level), 0.3F + 0.1F * level);
    scale = level % 2 == 0 ? Vector3f(1.5F, 1.5F, 1.5F) : Vector3f(0.8F, 0.8F, 0.8F);
}

// Small steps so that forty of them stay well inside float precision.
void GentleLevel(int level, Vector3f& position, Quaternionf& rotation, Vector3f& scale)
{
    // Every fifth level has a slightly non-uniform scale, so long chains also exercise the general
    // matrix path while the values stay small.
    position = Vector3f(0.1F, 0.05F * (level % 4), -0.02F * level);
    rotation = AxisAngle(Vector3f(level % 3 == 0 ? 1.0F : 0.2F, 1.0F, 0.3F), 0.05F);
    scale = level % 5 == 0 ? Vector3f(1.01F, 0.99F, 1.0F) : Vector3f::one;
}

Matrix3x3f RotationOf(const Quaternionf& q)
{
    Matrix3x3f m;
    RotationMatrix3x3FromQuaternion(q, m);
    return m;
}

// ---- reads ----

TEST_F(TransformWorldSpace, WorldValuesAgreeWithTheProductOfLocalMatrices)
{
    const std::vector<Transform*> chain = MakeChain(5, UniformLevel);
    float totalScale = 1.0F;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        const Transform& t = *chain[i];
        // Multiplying the x parts is enough only because UniformLevel gives each level the same
        // positive scale on all axes.
        totalScale *= t.GetLocalScale().x;
        const Matrix4x4f expected = ChainMatrixOneLevelAtATime(chain, i);
        ExpectNearMatrix(t.GetLocalToWorldMatrix(), expected, 1e-4F, "local to world");
        ExpectNearVector(t.GetPosition(), expected.GetPosition(), 1e-4F, "position");

        const Vector3f point(0.3F, -1.2F, 2.0F);
        ExpectNearVector(t.TransformPoint(point), expected.MultiplyPoint3(point), 1e-4F, "TransformPoint");
        ExpectNearVector(t.InverseTransformPoint(expected.MultiplyPoint3(point)), point, 1e-4F, "InverseTransformPoint");

        // With uniform positive scales the world 3x3 is the world rotation times the total scale.
        const Vector3f direction(0, 0, 2);
        // Directions are rotated but not scaled, so a vector of length 2 keeps that length. The
        // expected matrix includes the scale, which is divided out before comparing.
        ExpectNearVector(t.TransformDirection(direction), expected.MultiplyVector3(direction) / totalScale, 1e-4F,
                         "TransformDirection");
        ExpectNearVector(t.InverseTransformDirection(t.TransformDirection(direction)), direction, 1e-4F,
                         "InverseTransformDirection");
        const Matrix3x3f rotation = RotationOf(t.GetRotation());
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(rotation.Get(r, c), expected.Get(r, c) / totalScale, 1e-4F) << "rotation " << r << c;

        Vector3f position, bothPosition;
        Quaternionf rotationQ, bothRotation;
        t.GetPositionAndRotation(position, rotationQ);
        t.GetPositionRotationAndType(bothPosition, bothRotation);
        // The combined getters must give the same answer as the single ones, so a caller can
        // switch between them without its values shifting.
        EXPECT_EQ(position, t.GetPosition());
        EXPECT_EQ(rotationQ, t.GetRotation());
        EXPECT_EQ(bothPosition, position);
        EXPECT_EQ(bothRotation, rotationQ);
    }
}

TEST_F(TransformWorldSpace, WorldToLocalInvertsLocalToWorld)
{
    const std::vector<Transform*> chain = MakeChain(4, UniformLevel);
    // A non-uniform scale in the middle of the chain, with a rotated transform below it, gives
    // that last transform a skewed world matrix. Its inverse then cannot be had by inverting
    // position, rotation and scale separately.
    chain[2]->SetLocalScale(Vector3f(2, 0.5F, 3));
    for (Transform* t : chain)
    {
        const Matrix4x4f product = t->GetWorldToLocalMatrix() * t->GetLocalToWorldMatrix();
        ExpectNearMatrix(product, Matrix4x4f::Identity(), 1e-4F, "world to local x local to world");
        const Matrix4x4f noScale = t->GetWorldToLocalMatrixNoScale() * t->GetLocalToWorldMatrixNoScale();
        ExpectNearMatrix(noScale, Matrix4x4f::Identity(), 1e-5F, "no-scale pair");
        Matrix4x4f expected;
        // The no-scale matrix is defined by the world position and rotation alone. The position
        // still contains the effect of the ancestors' scales; only the 3x3 part is free of them.
        expected.MakePositionRotation(t->GetPosition(), t->GetRotation());
        ExpectNearMatrix(t->GetLocalToWorldMatrixNoScale(), expected, 1e-6F, "no-scale matrix");
    }
}

TEST_F(TransformWorldSpace, AZeroScaleAxisCollapsesInsteadOfExploding)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    child.SetLocalTRS(Vector3f(1, 1, 1), Quaternionf::Identity(), Vector3f(0, 2, 2));
    // Subtracting the child's position gives (4, 4, 8), and dividing by the scale gives 2 and 4
    // for y and z. On x the divisor is zero, and the result has to be 0 rather than infinity or
    // NaN.
    const Vector3f local = child.InverseTransformPoint(Vector3f(5, 5, 9));
    EXPECT_EQ(local.x, 0.0F);
    EXPECT_FLOAT_EQ(local.y, 2.0F);
    EXPECT_FLOAT_EQ(local.z, 4.0F);

    const Matrix4x4f worldToLocal = child.GetWorldToLocalMatrix();
    // The row includes the translation column, so any point maps to x = 0 and the matrix agrees
    // with InverseTransformPoint.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(worldToLocal.Get(0, c), 0.0F) << c;
    ExpectNearVector(worldToLocal.MultiplyPoint3(Vector3f(5, 5, 9)), local, 1e-6F, "matrix agrees");

    // Just above the limit still inverts.
    child.SetLocalScale(Vector3f(2e-5F, 2, 2));
    // The offset 0.00002 divided by the scale 2e-5 gives 1. The tolerance is wide because a float
    // near 1 stores so small an offset with only a few good digits.
    EXPECT_NEAR(child.InverseTransformPoint(Vector3f(1.00002F, 1, 1)).x, 1.0F, 0.05F);
}

TEST_F(TransformWorldSpace, LossyScaleFollowsTheWorldAxes)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    father.SetLocalScale(Vector3f(1, 3, 1));
    child.SetLocalRotation(AxisAngle(Vector3f::zAxis, kQuarterTurn));
    // The quarter turn lays the child's x axis along the father's y axis, where the scale is 3,
    // and its y axis along the father's x. The stretch therefore shows up on the child's x.
    ExpectNearVector(child.GetLossyScale(), Vector3f(3, 1, 1), 1e-5F, "rotated under a stretched father");
    ExpectNearVector(father.GetLossyScale(), Vector3f(1, 3, 1), 1e-6F, "the father itself");

    child.SetLocalScale(Vector3f(2, 1, 1));
    // The child's own factor of 2 on x multiplies the father's 3 along the same direction, giving
    // 6.
    ExpectNearVector(child.GetLossyScale(), Vector3f(6, 1, 1), 1e-5F, "with a scale of its own");
}

// ---- types ----

TEST_F(TransformWorldSpace, ChainTypesCombineWithTheParityOfNegativeScales)
{
    struct Case
    {
        Vector3f scales[3]; // grandfather, father, the transform
        int type;
    };
    // The numbers are bits: 1 uniform, 2 non-uniform, 4 an odd count of mirrored levels. Two
    // mirrored levels cancel, as with (-1,1,1) over (1,-1,1), which gives 2. A lone (-2,-2,-2)
    // mirrors as well and gives 6, so a negative scale counts as non-uniform even when its three
    // parts are equal.
    const Case cases[] = {
        {{Vector3f(1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)}, 0},
        {{Vector3f(2, 2, 2), Vector3f(3, 3, 3), Vector3f(1, 1, 1)}, 1},
        {{Vector3f(2, 2, 2), Vector3f(1, 1, 1), Vector3f(1, 2, 3)}, 2},
        {{Vector3f(-1, 1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, 1)}, 2},
        {{Vector3f(-1, 1, 1), Vector3f(1, 1, 1), Vector3f(1, 1, 1)}, 6},
        {{Vector3f(1, 1, 1), Vector3f(1, -1, 1), Vector3f(-2, -2, -2)}, 2},
        {{Vector3f(-2, -2, -2), Vector3f(1, 1, 1), Vector3f(2, 2, 2)}, 6},
        {{Vector3f(-1, 1, 1), Vector3f(1, -1, 1), Vector3f(1, 1, -1)}, 6},
    };
    for (const Case& c : cases)
    {
        // Runs each case with and without the father's matrix computed beforehand, because the
        // type must not depend on what happens to be cached above the transform.
        for (bool fatherCachedFirst : {false, true})
        {
            const std::vector<Transform*> chain = MakeChain(3, [&](int level, Vector3f& p, Quaternionf& q, Vector3f& s) {
                p = Vector3f(1, 0, 0);
                q = Quaternionf::Identity();
                s = c.scales[level];
            });
            if (fatherCachedFirst)
                chain[1]->GetLocalToWorldMatrix();
            Matrix4x4f world;
            EXPECT_EQ(chain[2]->CalculateLocalToWorldMatrix(world), c.type) << "case " << (&c - cases);
            EXPECT_EQ(chain[2]->CombineTransformType(), c.type) << "case " << (&c - cases);
            Vector3f position;
            Quaternionf rotation;
            // Three separate ways to the type have to agree: along with the matrix, on its own,
            // and along with position and rotation.
            EXPECT_EQ(chain[2]->GetPositionRotationAndType(position, rotation), c.type) << "case " << (&c - cases);
            // A negative determinant is what the odd bit promises.
            EXPECT_EQ(world.GetDeterminant() < 0, (c.type & 4) != 0) << "case " << (&c - cases);
        }
    }
}

// ---- the matrix cache ----

TEST_F(TransformWorldSpace, ADeepChainCachesTheStackAndTheOneItCouldNotHold)
{
    // Building the chain must leave the caches empty, or the pattern checked after the read would
    // say nothing about that read.
    const std::vector<Transform*> chain = MakeChain(40, GentleLevel);
    for (Transform* t : chain)
        ASSERT_FALSE(t->HasValidMatrixCache());

    const Matrix4x4f world = chain[39]->GetLocalToWorldMatrix();
    // The reference product is computed before the caches are inspected, so it has to work from
    // local values and must not ask the chain for world matrices.
    ExpectNearMatrix(world, ChainMatrixOneLevelAtATime(chain, 39), 1e-4F, "deep chain");
    // The transform and its 30 nearest ancestors (levels 39 to 9), then the
    // 31st ancestor (level 8); nothing above.
    for (int level = 0; level < 40; ++level)
        EXPECT_EQ(chain[level]->HasValidMatrixCache(), level >= 8) << "level " << level;

    // The rest fill in one level at a time from there.
    for (int level = 0; level < 40; ++level)
        ExpectNearMatrix(chain[level]->GetLocalToWorldMatrix(), ChainMatrixOneLevelAtATime(chain, level), 1e-4F,
                         ("level " + std::to_string(level)).c_str());
}

TEST_F(TransformWorldSpace, TheDeepWalkStopsAtACachedAncestor)
{
    const std::vector<Transform*> chain = MakeChain(80, GentleLevel);
    // Short enough to be cached completely, so levels 0 to 5 become valid and give the long walk
    // from level 79 a place to stop.
    chain[5]->GetLocalToWorldMatrix();
    const Matrix4x4f world = chain[79]->GetLocalToWorldMatrix();
    ExpectNearMatrix(world, ChainMatrixOneLevelAtATime(chain, 79), 2e-4F, "80 levels");
    for (int level = 0; level < 80; ++level)
    {
        // The read at level 79 stores 32 matrices, levels 79 down to 48. Levels 47 to 6 are walked
        // through but not stored, and levels 0 to 5 were already valid.
        const bool expected = level <= 5 || level >= 48;
        EXPECT_EQ(chain[level]->HasValidMatrixCache(), expected) << "level " << level;
    }
}

// One unit apart along y, the root scaled by 2: every world value of the
// chain is an exact float however deep it is.
void UnitStepLevel(int level, Vector3f& position, Quaternionf& rotation, Vector3f& scale)
{
    position = Vector3f(0, 1, 0);
    rotation = Quaternionf::Identity();
    scale = level == 0 ? Vector3f(2, 2, 2) : Vector3f::one;
}

// A script or a scene file may build a hierarchy far deeper than any stack
// frame per level would allow: every walk up the chain must be a loop.
TEST_F(TransformWorldSpace, AHierarchyAHundredThousandDeepIsWalkedWithoutExhaustingTheStack)
{
    const int kDepth = 100000;
    const std::vector<Transform*> chain = MakeChain(kDepth, UnitStepLevel);
    const Transform& deepest = *chain.back();
    // The root stands at 1 and each further level adds 2, so the deepest is at 1 + 2 x 99999 =
    // 199999. That is far below 2^24, up to which a float holds every whole number.
    const float deepestY = 1.0F + 2.0F * (kDepth - 1);
    EXPECT_EQ(deepest.GetPosition(), Vector3f(0, deepestY, 0));
    // A point 4 above the deepest transform in world units is 2 above it in local units, since the
    // root's scale of 2 is halved away.
    EXPECT_EQ(deepest.InverseTransformPoint(Vector3f(0, deepestY + 4, 0)), Vector3f(0, 2, 0));
    EXPECT_EQ(deepest.GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(2, deepestY, 0)), Vector3f(1, 0, 0));
    EXPECT_EQ(deepest.GetLossyScale(), Vector3f(2, 2, 2));
    EXPECT_EQ(deepest.GetLocalToWorldMatrix().GetPosition(), Vector3f(0, deepestY, 0));

    // Hung below it with its world placement kept, the way scripts reparent.
    Transform& leaf = MakeNode("Leaf");
    leaf.SetLocalPosition(Vector3f(5, 0, 0));
    ASSERT_TRUE(leaf.SetParent(chain.back()));
    EXPECT_EQ(leaf.GetParent(), chain.back());
    // Keeping the world position (5, 0, 0) under a father at y = 199999 with scale 2 gives x = 5 /
    // 2 = 2.5 and y = -199999 / 2 = -99999.5. The scale becomes 0.5 for the same reason.
    EXPECT_EQ(leaf.GetLocalPosition(), Vector3f(2.5F, -0.5F - (kDepth - 1), 0));
    EXPECT_EQ(leaf.GetLocalScale(), Vector3f(0.5F, 0.5F, 0.5F));
    EXPECT_EQ(leaf.GetPosition(), Vector3f(5, 0, 0));
    EXPECT_EQ(leaf.GetLossyScale(), Vector3f::one);
    leaf.SetPosition(Vector3f(1, 3, 7));
    EXPECT_EQ(leaf.GetPosition(), Vector3f(1, 3, 7));
}

TEST_F(TransformWorldSpace, ACachedMatrixIsReusedUntilItsSubtreeChanges)
{
    Transform& root = MakeNode("Root");
    Transform& left = MakeNode("Left");
    Transform& right = MakeNode("Right");
    Transform& leftChild = MakeNode("LeftChild");
    Link(root, left);
    Link(root, right);
    Link(left, leftChild);
    for (Transform* t : {&root, &left, &right, &leftChild})
        t->SetLocalPosition(Vector3f(1, 0, 0));
    // Each node sits 1 from its father, so the positions are 1 for the root, 2 for left and right,
    // and 3 for the left child. The reads also fill all four caches, which the checks below rely
    // on.
    for (Transform* t : {&root, &left, &right, &leftChild})
        EXPECT_EQ(t->GetLocalToWorldMatrix().GetPosition().x, t == &root ? 1.0F : t == &leftChild ? 3.0F : 2.0F);

    // A silent write keeps the cache: the old matrix is still handed out.
    left.SetPositionWithoutNotification(Vector3f(10, 0, 0));
    EXPECT_TRUE(left.HasValidMatrixCache());
    // The matrix still gives 2 although the stored position already puts the transform at 10. Code
    // that writes silently has to send the change, or drop the caches, before anyone reads a
    // matrix.
    EXPECT_EQ(left.GetLocalToWorldMatrix().GetPosition().x, 2.0F);

    // Sends the change for the earlier write without storing anything new. It drops the caches of
    // left and its child but not those of the root above or of right beside it.
    left.SendTransformChanged(kPositionChanged);
    EXPECT_TRUE(root.HasValidMatrixCache());
    EXPECT_TRUE(right.HasValidMatrixCache());
    EXPECT_FALSE(left.HasValidMatrixCache());
    EXPECT_FALSE(leftChild.HasValidMatrixCache());
    EXPECT_EQ(leftChild.GetLocalToWorldMatrix().GetPosition().x, 11.0F);
    EXPECT_EQ(left.GetLocalToWorldMatrix().GetPosition().x, 10.0F);
    EXPECT_EQ(right.GetLocalToWorldMatrix().GetPosition().x, 2.0F);

    // A change above reaches the whole subtree's matrices.
    root.SetLocalScale(Vector3f(2, 2, 2));
    // Left was placed at world 10 under a root at 1, so its local x is 9. With the root scaled by
    // 2 the child lands at 1 + 2 x (9 + 1) = 21, and right at 1 + 2 x 1 = 3.
    EXPECT_EQ(leftChild.GetLocalToWorldMatrix().GetPosition().x, 1.0F + 2.0F * (9.0F + 1.0F));
    EXPECT_EQ(right.GetLocalToWorldMatrix().GetPosition().x, 3.0F);
}

// ---- scale parts of the world matrix ----

TEST_F(TransformWorldSpace, WorldScaleMatrixIsTheScaleLeftAfterPositionAndRotation)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    father.SetLocalTRS(Vector3f(3, 4, 5), AxisAngle(Vector3f(1, 2, 3), 0.7F), Vector3f::one);
    child.SetLocalTRS(Vector3f(1, 0, 0), AxisAngle(Vector3f::yAxis, 0.4F), Vector3f::one);

    Matrix4x4f scale;
    EXPECT_EQ(child.CalculateWorldScaleMatrix(scale), kNoScaleTransform);
    // A tolerance of zero: for a chain without scale the identity has to be returned as such.
    // Dividing the rotation out of a computed matrix would leave rounding noise.
    ExpectNearMatrix(scale, Matrix4x4f::Identity(), 0.0F, "exactly the identity");

    father.SetLocalScale(Vector3f(2, 2, 2));
    EXPECT_EQ(child.CalculateWorldScaleMatrix(scale), kUniformScaleTransform);
    Matrix4x4f diagonal;
    diagonal.MakeScale(Vector3f(2, 2, 2));
    ExpectNearMatrix(scale, diagonal, 1e-5F, "uniform 2");

    father.SetLocalScale(Vector3f::one);
    child.SetLocalScale(Vector3f(1, 2, 3));
    // A scale is applied before the transform's own rotation, so removing the world rotation
    // leaves exactly this diagonal. A non-uniform scale on the rotated father would not reduce to
    // a diagonal like that.
    EXPECT_EQ(child.CalculateWorldScaleMatrix(scale), kNonUniformScaleTransform);
    diagonal.MakeScale(Vector3f(1, 2, 3));
    ExpectNearMatrix(scale, diagonal, 1e-5F, "the transform's own non-uniform scale");
}

TEST_F(TransformWorldSpace, WorldMatrixAndScaleDeltaSplitsOnlyNonUniformChains)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    father.SetLocalTRS(Vector3f(3, 4, 5), AxisAngle(Vector3f(1, 2, 3), 0.7F), Vector3f(2, 2, 2));
    child.SetLocalTRS(Vector3f(1, 0, 0), AxisAngle(Vector3f::yAxis, 0.4F), Vector3f(3, 3, 3));

    Matrix4x4f positionRotation, residual;
    // Starts at 0, which neither case expects, so a call that leaves the output unset is noticed.
    float uniformScale = 0;
    EXPECT_EQ(child.CalculateWorldMatrixAndScaleDelta(positionRotation, residual, uniformScale), kUniformScaleTransform);
    ExpectNearMatrix(positionRotation, child.GetLocalToWorldMatrix(), 1e-4F, "whole world matrix");
    ExpectNearMatrix(residual, Matrix4x4f::Identity(), 0.0F, "exactly the identity");
    // The father's 2 times the child's 3. In the uniform case the scale stays inside the first
    // matrix, and this number only reports it.
    EXPECT_FLOAT_EQ(uniformScale, 6.0F);

    child.SetLocalScale(Vector3f(1, 2, 3));
    EXPECT_EQ(child.CalculateWorldMatrixAndScaleDelta(positionRotation, residual, uniformScale), kNonUniformScaleTransform);
    // For a non-uniform chain the factor is 1 and the whole scale moves to the residual, including
    // the father's uniform part: here 2 x (1, 2, 3) = (2, 4, 6). The first matrix is left with
    // position and rotation.
    EXPECT_EQ(uniformScale, 1.0F);
    ExpectNearMatrix(positionRotation, child.GetLocalToWorldMatrixNoScale(), 1e-5F, "position and rotation only");
    ExpectNearMatrix(positionRotation * residual, child.GetLocalToWorldMatrix(), 1e-4F, "the parts make the whole");
    // The residual must carry no translation, since the position is already in the first matrix
    // and would otherwise be applied twice.
    EXPECT_EQ(residual.GetPosition(), Vector3f::zero);
}

// ---- world-space writes ----

TEST_F(TransformWorldSpace, WorldSettersLandWhereAsked)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    father.SetLocalTRS(Vector3f(3, -1, 2), AxisAngle(Vector3f(0, 1, 1), 1.1F), Vector3f(2, 2, 2));

    // The father is moved, turned and scaled by 2, so the value stored locally differs from the
    // one asked for. Reading the world position back checks the whole conversion.
    child.SetPosition(Vector3f(7, 8, 9));
    ExpectNearVector(child.GetPosition(), Vector3f(7, 8, 9), 1e-4F, "SetPosition");

    const Quaternionf target = AxisAngle(Vector3f(1, 0, 1), 0.5F);
    child.SetRotation(target);
    EXPECT_TRUE(CompareApproximately(child.GetRotation(), target));
    // Dividing out the father's rotation adds rounding error, so SetRotation has to store a
    // normalised result or the error would grow over repeated writes.
    EXPECT_NEAR(Magnitude(child.GetLocalRotation()), 1.0F, 1e-6F);

    child.SetPositionAndRotation(Vector3f(-1, 0, 4), AxisAngle(Vector3f::xAxis, 2.0F));
    ExpectNearVector(child.GetPosition(), Vector3f(-1, 0, 4), 1e-4F, "SetPositionAndRotation");
    EXPECT_TRUE(CompareApproximately(child.GetRotation(), AxisAngle(Vector3f::xAxis, 2.0F)));

    const Vector3f localPoint(0.5F, 1, -2);
    // Asks where the transform would have to be for the local point to land at a given place. The
    // point is already at that place, so the answer is the current position.
    EXPECT_EQ(child.ComputePositionForLocalPoint(child.TransformPoint(localPoint), localPoint), child.GetPosition());
    child.MoveLocalPointTo(Vector3f(10, 10, 10), localPoint);
    ExpectNearVector(child.TransformPoint(localPoint), Vector3f(10, 10, 10), 1e-4F, "MoveLocalPointTo");

    // A root stores the values as they are.
    father.SetPosition(Vector3f(1, 2, 3));
    EXPECT_EQ(father.GetLocalPosition(), Vector3f(1, 2, 3));
}

TEST_F(TransformWorldSpace, ZeroWorldRotationsAreTheIdentityWhereverTheyAreNormalised)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    father.SetLocalRotation(AxisAngle(Vector3f::yAxis, 0.8F));
    const Quaternionf zero(0, 0, 0, 0);
    // Twice a unit quaternion: the same rotation with length 2, which shows whether a setter
    // normalises or stores what it was given.
    const Quaternionf unnormalised = AxisAngle(Vector3f::zAxis, 0.3F) * 2.0F;

    struct Case
    {
        const char* what;
        std::function<void(Transform&, const Quaternionf&)> write;
        bool normalises;
    };
    // The last column holds the rule: the first three setters normalise, and turn a zero
    // quaternion into the identity, while the last two store the length they receive.
    const Case cases[] = {
        {"SetRotation", [](Transform& t, const Quaternionf& q) { t.SetRotation(q); }, true},
        {"SetPositionAndRotation", [](Transform& t, const Quaternionf& q) { t.SetPositionAndRotation(Vector3f::zero, q); }, true},
        {"SetPositionAndRotationWithoutNotification",
         [](Transform& t, const Quaternionf& q) { t.SetPositionAndRotationWithoutNotification(Vector3f::zero, q); }, true},
        {"SetRotationUnnormalized", [](Transform& t, const Quaternionf& q) { t.SetRotationUnnormalized(q); }, false},
        {"SetRotationWithoutNotification", [](Transform& t, const Quaternionf& q) { t.SetRotationWithoutNotification(q); }, false},
    };
    for (const Case& c : cases)
    {
        for (Transform* t : {&father, &child})
        {
            const bool isRoot = t == &father;
            // Read before the write, because for the root the write itself changes the rotation. A
            // root has no father, so the identity takes its place.
            const Quaternionf fatherRotation = isRoot ? Quaternionf::Identity() : father.GetRotation();
            c.write(*t, zero);
            EXPECT_EQ(t->GetLocalRotation(), c.normalises ? Quaternionf::Identity() : zero) << c.what;
            c.write(*t, unnormalised);
            // The father's rotation has unit length and does not change the length of the product,
            // so an unnormalised 2 arrives in the child as 2.
            EXPECT_NEAR(Magnitude(t->GetLocalRotation()), c.normalises ? 1.0F : 2.0F, 1e-5F) << c.what;
            EXPECT_TRUE(CompareApproximately(NormalizeSafe(fatherRotation * t->GetLocalRotation()), NormalizeSafe(unnormalised)))
                << c.what;
            // Restores the starting state for the next case. This matters most for the father:
            // left at length 2, its rotation would change the length of what the child stores.
            t->SetLocalRotation(isRoot ? AxisAngle(Vector3f::yAxis, 0.8F) : Quaternionf::Identity());
        }
    }
}

TEST_F(TransformWorldSpace, SilentWritesNeitherNotifyNorResetTheCache)
{
    Transform& father = MakeNode("Father", true);
    Transform& child = MakeNode("Child", true);
    Link(father, child);
    father.SetLocalTRS(Vector3f(1, 0, 0), AxisAngle(Vector3f::yAxis, 0.5F), Vector3f(2, 2, 2));
    // Fills the cache so there is something a silent write could wrongly drop. The log is cleared
    // next, so messages from the setup are not mistaken for ones sent by the writes.
    child.GetLocalToWorldMatrix();
    SceneLog().clear();

    child.SetPositionWithoutNotification(Vector3f(5, 5, 5));
    child.SetRotationWithoutNotification(AxisAngle(Vector3f::xAxis, 0.2F));
    child.SetPositionAndRotationWithoutNotification(Vector3f(6, 6, 6), AxisAngle(Vector3f::xAxis, 0.3F));
    Matrix3x3f world = father.GetWorldRotationAndScale();
    world *= RotationOf(AxisAngle(Vector3f::zAxis, 0.1F));
    // This setter belongs with the silent ones: it stores a local scale, sends nothing and keeps
    // the cached matrix.
    child.SetWorldRotationAndScale(world);
    EXPECT_TRUE(SceneLog().empty());
    EXPECT_TRUE(child.HasValidMatrixCache());
    // The position is correct although the cached matrix is stale, so GetPosition works from the
    // local values and not from that matrix.
    ExpectNearVector(child.GetPosition(), Vector3f(6, 6, 6), 1e-4F, "placed");
}

// The physics passes write through the unheard write what they wrote
// through the silent write and a cache reset before: the same bits, and
// nothing sent, for the root the inline write serves and for the others.
TEST_F(TransformWorldSpace, AnUnheardWriteIsTheSilentWriteThatDropsTheCachedMatrices)
{
    enum Place
    {
        kChildlessRoot,
        kRootWithAChild,
        kChildOfATurnedScaledFather,
    };
    const struct
    {
        const char* what;
        Place place;
    } places[] = {
        {"childless root", kChildlessRoot},
        {"root with a child", kRootWithAChild},
        {"child of a turned, scaled father", kChildOfATurnedScaledFather},
    };
    // A unit rotation, one of length 2 and a zero. Each must end up with length 1, the zero as the
    // identity.
    const Quaternionf rotations[] = {AxisAngle(Vector3f(1, 2, 0.5F), 0.7F), AxisAngle(Vector3f::zAxis, 0.3F) * 2.0F,
                                     Quaternionf(0, 0, 0, 0)};
    const Vector3f position(3.5F, -1.25F, 7.0F);
    for (const auto& place : places)
    {
        for (const Quaternionf& rotation : rotations)
        {
            // Twin hierarchies: one written the old way, one the new.
            Transform* written[2];
            Transform* below[2] = {nullptr, nullptr};
            for (int twin = 0; twin < 2; ++twin)
            {
                Transform& node = MakeNode("Node", true);
                written[twin] = &node;
                if (place.place == kRootWithAChild)
                {
                    below[twin] = &MakeNode("Child", true);
                    Link(node, *below[twin]);
                }
                if (place.place == kChildOfATurnedScaledFather)
                {
                    Transform& father = MakeNode("Father", true);
                    father.SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f::yAxis, 0.5F), Vector3f(2, 0.5F, 1));
                    Link(father, node);
                }
                // Set after linking, so these are local values under the father. Reading the
                // matrices next makes the caches valid, without which a write that fails to drop
                // them would go unnoticed.
                node.SetLocalTRS(Vector3f(0.5F, 0, 0), AxisAngle(Vector3f::xAxis, 0.2F), Vector3f::one);
                node.GetLocalToWorldMatrix();
                if (below[twin] != nullptr)
                    below[twin]->GetLocalToWorldMatrix();
            }
            SceneLog().clear();
            written[0]->SetPositionAndRotationWithoutNotification(position, rotation);
            // The silent write leaves the caches alone, so the first twin needs this second step.
            // The unheard write has to do both in one call.
            written[0]->InvalidateCachedMatrices();
            written[1]->SetPositionAndRotationUnheard(position, rotation);
            EXPECT_TRUE(SceneLog().empty()) << place.what;
            const Vector3f& p0 = written[0]->GetLocalPosition();
            const Vector3f& p1 = written[1]->GetLocalPosition();
            const Quaternionf& q0 = written[0]->GetLocalRotation();
            const Quaternionf& q1 = written[1]->GetLocalRotation();
            // Compares bytes because == is too weak here: it treats 0 and -0 as equal, and the two
            // paths have to produce the same bits.
            EXPECT_EQ(std::memcmp(&p0, &p1, sizeof(Vector3f)), 0) << place.what;
            EXPECT_EQ(std::memcmp(&q0, &q1, sizeof(Quaternionf)), 0) << place.what;
            EXPECT_NEAR(Magnitude(q1), 1.0F, 1e-5F) << place.what;
            EXPECT_FALSE(written[1]->HasValidMatrixCache()) << place.what;
            if (below[1] != nullptr)
            {
                // The child was not written itself, but its matrix contains its father's. Dropping
                // only the written transform's cache would leave this one stale.
                EXPECT_FALSE(below[1]->HasValidMatrixCache()) << place.what;
            }
            ExpectNearVector(written[1]->GetPosition(), position, 1e-4F, place.what);
        }
    }
}

// Values a script may write are stored as given, however meaningless; what
// they spoil must stay below the transform written, and a finite write must
// bring the subtree back.
TEST_F(TransformWorldSpace, NonFiniteWritesStayInTheSubtreeAndAFiniteWriteRecovers)
{
    const float kNaN = std::numeric_limits<float>::quiet_NaN();
    const float kInf = std::numeric_limits<float>::infinity();
    struct Write
    {
        const char* what;
        std::function<void(Transform&, float)> apply;
    };
    // Each entry puts the bad value into one kind of write, some into a single component and some
    // into several, so each setter takes its own path through the bad arithmetic.
    const Write writes[] = {
        {"SetLocalPosition", [](Transform& t, float v) { t.SetLocalPosition(Vector3f(v, 1, 2)); }},
        {"SetLocalRotation", [](Transform& t, float v) { t.SetLocalRotation(Quaternionf(v, 0, 0, 1)); }},
        {"SetLocalEulerAngles", [](Transform& t, float v) { t.SetLocalEulerAngles(Vector3f(0, v, 0)); }},
        {"SetLocalScale", [](Transform& t, float v) { t.SetLocalScale(Vector3f(v, v, v)); }},
        {"SetLocalTRS",
         [](Transform& t, float v) { t.SetLocalTRS(Vector3f(v, 0, 0), Quaternionf(0, v, 0, 1), Vector3f(1, v, 1)); }},
        {"SetPosition", [](Transform& t, float v) { t.SetPosition(Vector3f(0, 0, v)); }},
        {"SetRotation", [](Transform& t, float v) { t.SetRotation(Quaternionf(0, 0, v, v)); }},
        {"SetRotationUnnormalized", [](Transform& t, float v) { t.SetRotationUnnormalized(Quaternionf(v, v, 0, 1)); }},
        {"SetPositionAndRotation",
         [](Transform& t, float v) { t.SetPositionAndRotation(Vector3f(v, v, v), Quaternionf(0, 0, 0, v)); }},
        {"MoveLocalPointTo", [](Transform& t, float v) { t.MoveLocalPointTo(Vector3f(v, 0, 0), Vector3f(1, 1, 1)); }},
        {"SetWorldRotationAndScale",
         [](Transform& t, float v) {
             Matrix3x3f m;
             m.SetScale(Vector3f(v, 1, v));
             t.SetWorldRotationAndScale(m);
             // SetWorldRotationAndScale notifies nobody, so the change is sent by hand. Without it
             // the matrices below the transform would stay at their old values.
             t.SendTransformChanged(kScaleChanged);
         }},
        {"animation writes",
         [](Transform& t, float v) {
             t.SetLocalPositionIfChanged(Vector3f(v, 0, 0));
             t.SetLocalRotationIfChanged(Quaternionf(0, v, 0, 1));
             t.SetLocalScaleIfChanged(Vector3f(1, 1, v));
             // The IfChanged setters only record that something changed. The notification goes out
             // here, once for all three writes.
             t.SendPendingTransformChanges();
         }},
    };
    Transform& root = MakeNode("Root");
    Transform& middle = MakeNode("Middle", true);
    Transform& leaf = MakeNode("Leaf", true);
    Transform& sibling = MakeNode("Sibling", true);
    Link(root, middle);
    Link(middle, leaf);
    Link(root, sibling);
    root.SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f::yAxis, 0.4F), Vector3f(2, 2, 2));
    sibling.SetLocalTRS(Vector3f(-1, 0, 0), AxisAngle(Vector3f::xAxis, 0.2F), Vector3f(1, 3, 1));
    leaf.SetLocalPosition(Vector3f(0, 1, 0));
    // Taken as copies, since the getter returns a reference to the cached matrix and comparing
    // that with itself would prove nothing. The reads also make both caches valid, as the loop
    // expects.
    const Matrix4x4f rootWorld = root.GetLocalToWorldMatrix();
    const Matrix4x4f siblingWorld = sibling.GetLocalToWorldMatrix();

    for (const Write& write : writes)
    {
        for (const float value : {kNaN, kInf, -kInf})
        {
            const std::string what = std::string(write.what) + " " + std::to_string(value);
            // Only the middle is written, so the leaf is the one transform below it that may be
            // spoiled. The root above and the sibling beside it must not change.
            write.apply(middle, value);
            // Every read below the write runs to its end, whatever it yields.
            const Vector3f leafPosition = leaf.GetPosition();
            // The results are discarded on purpose: with such input they may be anything, and the
            // test only asks that each call returns.
            leaf.InverseTransformPoint(leafPosition);
            leaf.GetWorldToLocalMatrix();
            leaf.GetLossyScale();
            leaf.GetLocalEulerAngles();
            Matrix4x4f positionRotation, residual;
            float uniformScale = 0;
            leaf.CalculateWorldMatrixAndScaleDelta(positionRotation, residual, uniformScale);
            leaf.CalculateWorldScaleMatrix(residual);
            leaf.GetLocalToWorldMatrix();
            // A move out and back with the world placement kept, the way scripts reparent.
            ASSERT_TRUE(leaf.SetParent(&sibling)) << what;
            ASSERT_TRUE(leaf.SetParent(&middle)) << what;
            // Reparenting with the world placement kept computes new local values from the spoiled
            // father, so the leaf itself may now hold NaN. It is given finite values again before
            // recovery is judged.
            leaf.SetLocalTRS(Vector3f(0, 1, 0), Quaternionf::Identity(), Vector3f::one);

            EXPECT_TRUE(root.HasValidMatrixCache()) << what;
            EXPECT_TRUE(sibling.HasValidMatrixCache()) << what;
            // Compares bytes with the copies from before the loop: the root and the sibling must
            // be wholly unchanged, not merely close.
            EXPECT_EQ(std::memcmp(&root.GetLocalToWorldMatrix(), &rootWorld, sizeof(Matrix4x4f)), 0) << what;
            EXPECT_EQ(std::memcmp(&sibling.GetLocalToWorldMatrix(), &siblingWorld, sizeof(Matrix4x4f)), 0) << what;
            // The leaf went to the sibling and came back, so the child lists must have their old
            // contents and order, with no entry left behind under the sibling.
            ASSERT_EQ(root.GetChildrenCount(), 2) << what;
            EXPECT_EQ(root.GetChild(0), &middle) << what;
            EXPECT_EQ(root.GetChild(1), &sibling) << what;
            EXPECT_EQ(sibling.GetChildrenCount(), 0) << what;
            ASSERT_EQ(middle.GetChildrenCount(), 1) << what;
            EXPECT_EQ(leaf.GetParent(), &middle) << what;

            middle.SetLocalTRS(Vector3f(0, 0, 1), Quaternionf::Identity(), Vector3f::one);
            // With the middle at (0, 0, 1) and unscaled, the leaf at (0, 1, 0) stands at (0, 1, 1)
            // in the root's space. One finite write has to be enough, with no separate reset of
            // the caches.
            ExpectNearVector(leaf.GetPosition(), root.TransformPoint(Vector3f(0, 1, 1)), 1e-4F, what.c_str());
            const std::vector<Transform*> recovered = {&root, &middle, &leaf};
            ExpectNearMatrix(leaf.GetLocalToWorldMatrix(), ChainMatrixOneLevelAtATime(recovered, 2), 1e-4F,
                             what.c_str());
        }
    }
}

TEST_F(TransformWorldSpace, WorldRotationAndScaleGivesTheLocalScaleThatProducesIt)
{
    Transform& father = MakeNode("Father");
    Transform& child = MakeNode("Child");
    Link(father, child);
    father.SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f::yAxis, kQuarterTurn), Vector3f(2, 2, 2));
    child.SetLocalRotation(AxisAngle(Vector3f(1, 1, 0), 0.6F));

    // Builds the target in the order a world matrix is composed: the father's rotation and scale,
    // the child's rotation, then the scale to be recovered. The setter has to undo the first two
    // to find (3, 1, 0.5).
    Matrix3x3f target = father.GetWorldRotationAndScale();
    target *= RotationOf(child.GetLocalRotation());
    Matrix3x3f scale;
    scale.SetScale(Vector3f(3, 1, 0.5F));
    target *= scale;
    child.SetWorldRotationAndScale(target);
    ExpectNearVector(child.GetLocalScale(), Vector3f(3, 1, 0.5F), 1e-4F, "recovered scale");
    // The type has to be updated with the scale, since type queries would otherwise describe the
    // old value.
    EXPECT_EQ(child.GetLocalScaleType(), kNonUniformScaleTransform);
    const Matrix3x3f rebuilt = child.GetWorldRotationAndScale();
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(rebuilt[i], target[i], 1e-4F) << i;

    // A father that cannot be inverted leaves a zero scale.
    father.SetLocalScale(Vector3f(0, 1, 1));
    child.SetWorldRotationAndScale(target);
    // A zero on one axis of the father means no local scale can produce the target, so zero is
    // stored instead of infinities. Its three parts are equal, which makes the type uniform.
    EXPECT_EQ(child.GetLocalScale(), Vector3f::zero);
    EXPECT_EQ(child.GetLocalScaleType(), kUniformScaleTransform);
}
} // namespace
