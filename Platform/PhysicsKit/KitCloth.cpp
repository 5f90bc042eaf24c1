/*
 * Builds a Bullet soft body from a cloth mesh, steers it around each tick and copies the result
 * into the caller's buffers. BeforeTick sets velocities for Bullet's step to act on; AfterTick
 * then corrects positions, releases overstretched attachments, tears edges and counts down to
 * sleep. Particles are known by index: the soft body's nodes, m_Parents and the constraint arrays
 * share one numbering, and tearing only appends to it. The float setters store a value and let
 * ApplyMaterialSettings carry it into Bullet, while RefreshWorldMembership keeps the soft body in
 * the world just while IsSimulated holds.
 */
#include <algorithm>
#include <cstring>
#include <set>
#include <BulletSoftBody/btSoftBodyHelpers.h>
#include "Platform/PhysicsKit/KitInternal.h"

// Cloth over Bullet's soft bodies. Bullet gives the particles, their edge
// links, bending links, pressure, damping, friction and the collisions with
// rigid shapes; the kit adds what the engine relies on and Bullet lacks:
// particles held inside shapes, a skinned cloth's distance and backstop
// constraints, tearing with parent indices, sleep and the receive buffers.

namespace
{
// Bullet divides by a link's stiffness; 0 would make its constants infinite.
constexpr float kSmallestStiffness = 1e-6F;
// A closed cloth encloses at least this share of its area to the power 1.5 (a sphere: 0.094).
constexpr float kSmallestEnclosedVolume = 1e-3F;
// Particles are inside a shape when no further from it than this, beyond the cloth's thickness.
constexpr float kAttachSlack = 1e-4F;

bool InRange01(float v) { return IsFinite(v) && v >= 0.0F && v <= 1.0F; }
// Without the finite check, infinity would pass as non-negative.
bool NonNegative(float v) { return IsFinite(v) && v >= 0.0F; }

// Copies 12 bytes with memcpy, so the buffer needs no float alignment and may hold other data
// between the vectors. With a stride of 32, vector 3 starts at byte 96.
btVector3 ReadVector(const void* buffer, uint32_t stride, size_t i)
{
    float f[3];
    std::memcpy(f, static_cast<const uint8_t*>(buffer) + i * stride, sizeof(f));
    return btVector3(f[0], f[1], f[2]);
}

void WriteVector(void* buffer, uint32_t stride, size_t i, const btVector3& v)
{
    const float f[3] = {v.x(), v.y(), v.z()};
    std::memcpy(static_cast<uint8_t*>(buffer) + i * stride, f, sizeof(f));
}

// With `sixteen` the low 16 bits are written, so such a buffer fits indices up to 65535. The
// stride is taken as given and has to be at least the size of an index.
void WriteIndex(void* buffer, uint32_t stride, bool sixteen, size_t i, uint32_t value)
{
    uint8_t* at = static_cast<uint8_t*>(buffer) + i * stride;
    if (sixteen)
    {
        const uint16_t v = (uint16_t)value;
        std::memcpy(at, &v, sizeof(v));
    }
    else
        std::memcpy(at, &value, sizeof(value));
}

// Whether a point (world) lies inside the shape, grown by `margin`.
bool ShapeHolds(const KitShape& shape, const btVector3& point, float margin)
{
    // The test runs in the shape's own frame, where a box's sides and a capsule's axis line up
    // with the coordinate axes.
    const btVector3 local = shape.GetWorldTransform().invXform(point);
    switch (shape.m_Type)
    {
        case kKitShapeBox:
        {
            const Vector3f& e = shape.m_Dimensions;
            return std::fabs(local.x()) <= e.x + margin && std::fabs(local.y()) <= e.y + margin && std::fabs(local.z()) <= e.z + margin;
        }
        case kKitShapeSphere:
            return local.length() <= shape.m_Radius + margin;
        case kKitShapeCapsule:
        {
            const float half = shape.m_Height * 0.5F;
            // The nearest point on the capsule's axis: with a height of 2, a point at y 1.5 is
            // measured from y 1, and one at y 0.4 from its own height.
            const float y = std::max(-half, std::min(half, (float)local.y()));
            return (local - btVector3(0, y, 0)).length() <= shape.m_Radius + margin;
        }
        default:
        {
            // Other shapes are judged by their bounding box, so a particle in a corner of the box
            // counts as inside even where the shape does not reach.
            btVector3 mn, mx;
            shape.GetBtShape()->getAabb(shape.m_BtOffset, mn, mx);
            return local.x() >= mn.x() - margin && local.y() >= mn.y() - margin && local.z() >= mn.z() - margin &&
                   local.x() <= mx.x() + margin && local.y() <= mx.y() + margin && local.z() <= mx.z() + margin;
        }
    }
}
}

// KitScene::CreateCloth refuses a description that fails here. The constructor relies on that and
// dereferences clothMesh without a test.
bool PhysicsKitClothDesc::IsValid() const
{
    if (clothMesh == nullptr || !IsValidPose(globalPose))
        return false;
    if (!NonNegative(thickness) || !NonNegative(selfCollisionThickness) || !IsFinite(density) || density <= 0.0F)
        return false;
    if (!InRange01(bendingStiffness) || !InRange01(stretchingStiffness) || !InRange01(dampingCoefficient) || !InRange01(friction))
        return false;
    // Tear factors are ratios to the rest length, so they must exceed 1: at 1, the slightest
    // stretch of a resting cloth would tear it.
    if (!NonNegative(pressure) || !IsFinite(tearFactor) || tearFactor <= 1.0F || !NonNegative(collisionResponseCoefficient) ||
        !InRange01(attachmentResponseCoefficient) || !IsFinite(attachmentTearFactor) || attachmentTearFactor <= 1.0F)
        return false;
    if (!IsFinite(externalAcceleration) || solverIterations == 0 || !IsFinite(wakeUpCounter) || wakeUpCounter < 0.0F)
        return false;
    const PhysicsKitMeshData& m = meshData;
    // The position buffer is required and must take the whole mesh. Room beyond that is what
    // tearing may use for new particles.
    if (m.verticesPosBegin == nullptr || m.maxVertices < clothMesh->GetVertexCount() || m.verticesPosByteStride < 12)
        return false;
    if (m.verticesNormalBegin != nullptr && m.verticesNormalByteStride < 12)
        return false;
    // Tearing redirects corners of existing faces and adds no faces, so three indices per mesh
    // triangle stay enough.
    return m.indicesBegin == nullptr || m.maxIndices >= clothMesh->GetTriangleCount() * 3;
}

// m_tag holds the KitCloth pointer stored by the constructor, so casting back to that same type is
// valid. Null and objects that are not soft bodies give null.
KitCloth* KitCloth::OfObject(const btCollisionObject* object)
{
    if (object == nullptr || object->getInternalType() != btCollisionObject::CO_SOFT_BODY)
        return nullptr;
    return static_cast<KitCloth*>(static_cast<const btSoftBody*>(object)->m_tag);
}

KitCloth::KitCloth(KitScene& scene, const PhysicsKitClothDesc& desc)
    : m_Scene(scene), m_Mesh(static_cast<KitClothMesh&>(*desc.clothMesh)), m_MeshData(desc.meshData), m_Thickness(desc.thickness),
      m_SelfCollisionThickness(desc.selfCollisionThickness), m_Density(desc.density), m_BendingStiffness(desc.bendingStiffness),
      m_StretchingStiffness(desc.stretchingStiffness), m_Damping(desc.dampingCoefficient), m_Friction(desc.friction),
      m_Pressure(desc.pressure), m_TearFactor(desc.tearFactor), m_CollisionResponse(desc.collisionResponseCoefficient),
      m_AttachmentResponse(desc.attachmentResponseCoefficient), m_AttachmentTearFactor(desc.attachmentTearFactor), m_Flags(desc.flags),
      m_Group(desc.collisionGroup), m_ExternalAcceleration(desc.externalAcceleration), m_WakeCounter(desc.wakeUpCounter)
{
    userData = desc.userData;
    ++m_Mesh.m_References;
    const float sleepSquared = scene.m_SDK.m_SleepLinearSquared;
    // A negative sleep velocity selects the SDK's threshold, which is kept squared: 0.25 there
    // becomes 0.5 here.
    m_SleepLinearVelocity = desc.sleepLinearVelocity >= 0.0F ? desc.sleepLinearVelocity : std::sqrt(std::max(0.0F, sleepSquared));

    btSoftRigidDynamicsWorld& world = scene.SoftWorld();
    m_Body = std::make_unique<btSoftBody>(&world.getWorldInfo(), 0, nullptr, nullptr);
    m_Body->m_tag = this;
    const uint32_t count = m_Mesh.GetVertexCount();
    // Tearing appends particles; reserving keeps every link's and face's node pointers valid.
    m_Body->m_nodes.reserve((int)std::max(count, m_MeshData.maxVertices));
    const btTransform pose = ToBtNormalised(desc.globalPose);
    for (uint32_t i = 0; i < count; ++i)
    {
        // The mass of 1 lasts only until setTotalMass shares out the real one.
        m_Body->appendNode(pose * ToBt(m_Mesh.m_Vertices[i]), 1.0F);
        m_Body->m_nodes[(int)i].index = (int)i;
        m_Parents.push_back((int)i);
    }
    // A side shared by two triangles must give one link, or it would be solved twice. Ordering
    // each pair by index makes 4-7 and 7-4 the same key, so two triangles with a common side give
    // five links, not six.
    std::set<std::pair<int, int>> edges;
    const std::vector<uint32_t>& tri = m_Mesh.m_Indices;
    for (size_t t = 0; t + 2 < tri.size(); t += 3)
    {
        const int a = (int)tri[t], b = (int)tri[t + 1], c = (int)tri[t + 2];
        for (auto [i, j] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}})
        {
            if (i != j && edges.insert({std::min(i, j), std::max(i, j)}).second)
                m_Body->appendLink(i, j);
        }
        m_Body->appendFace(a, b, c);
    }
    m_Body->m_materials[0]->m_kLST = std::max(kSmallestStiffness, m_StretchingStiffness);
    m_BendingMaterial = m_Body->appendMaterial();
    m_BendingMaterial->m_kLST = std::max(kSmallestStiffness, m_BendingStiffness);
    // These links join particles two links apart. Their own material lets bending stiffness differ
    // from stretching stiffness.
    m_Body->generateBendingConstraints(2, m_BendingMaterial);
    m_Body->m_cfg.piterations = (int)desc.solverIterations;
    m_Body->m_cfg.collisions = btSoftBody::fCollision::SDF_RS;
    // Rest lengths, masses by area and the constants from the starting shape.
    m_Body->updateConstants();
    float area = 0.0F;
    for (int f = 0; f < m_Body->m_faces.size(); ++f)
        area += m_Body->m_faces[f].m_ra;
    // Sharing the mass by faces gives a particle more of it the larger the faces around it are.
    // The floor keeps the total above zero when the summed area is zero.
    m_Body->setTotalMass(std::max(1e-6F, m_Density * area), true);
    // The link constants contain the particles' inverse masses, which setTotalMass has just
    // changed.
    m_Body->updateLinkConstants();
    // Appending links asks Bullet to recompute its rest values at the next step. That is already
    // done, and clearing the request keeps the values as they are recorded below.
    m_Body->m_bUpdateRtCst = false;
    for (int l = 0; l < m_Body->m_links.size(); ++l)
    {
        const btSoftBody::Link& link = m_Body->m_links[l];
        if (link.m_bbending)
            continue;
        // A link stores node pointers; the distance from the first node is the particle's index.
        // RebuildLinks later looks up rest lengths by these original indices.
        const int i = (int)(link.m_n[0] - &m_Body->m_nodes[0]), j = (int)(link.m_n[1] - &m_Body->m_nodes[0]);
        m_RestLengths[{std::min(i, j), std::max(i, j)}] = link.m_rl;
    }
    ApplyMaterialSettings();
    RefreshWorldMembership();
    // Fills the caller's buffers at once, so they hold the starting positions before a tick has
    // run.
    WriteResults();
}

KitCloth::~KitCloth()
{
    // Bullet's world keeps a bare pointer to the soft body, so the body leaves the world before it
    // is destroyed. The mesh count lowered at the end is the one raised in the constructor.
    if (m_InWorld)
        m_Scene.SoftWorld().removeSoftBody(m_Body.get());
    m_InWorld = false;
    m_Body.reset();
    --m_Mesh.m_References;
}

// Works from the stored members, which a cleared flag leaves untouched, so it can be repeated
// freely: switching pressure back on finds m_Pressure as it was.
void KitCloth::ApplyMaterialSettings()
{
    btSoftBody::Config& cfg = m_Body->m_cfg;
    m_Body->m_materials[0]->m_kLST = std::max(kSmallestStiffness, m_StretchingStiffness);
    // Without the bending flag the links stay in place at the smallest stiffness, so nothing has
    // to be rebuilt when the flag returns.
    m_BendingMaterial->m_kLST = (m_Flags & kKitClothBending) != 0 ? std::max(kSmallestStiffness, m_BendingStiffness) : kSmallestStiffness;
    // Each link caches a constant made from its material's stiffness; a changed m_kLST would have
    // no effect on existing links without this call.
    m_Body->updateLinkConstants();
    cfg.kDP = (m_Flags & kKitClothDamping) != 0 ? m_Damping : 0.0F;
    cfg.kDF = m_Friction;
    cfg.kPR = (m_Flags & kKitClothPressure) != 0 ? m_Pressure : 0.0F;
    // Two-way collisions push back with the given share; one-way ones with Bullet's full hardness.
    cfg.kCHR = (m_Flags & kKitClothCollisionTwoWay) != 0 ? std::min(1.0F, std::max(0.0F, m_CollisionResponse)) : 1.0F;
    cfg.kAHR = std::max(0.0F, std::min(1.0F, m_AttachmentResponse));
    m_Body->getCollisionShape()->setMargin(m_Thickness);
    int collisions = btSoftBody::fCollision::SDF_RS;
    if ((m_Flags & kKitClothSelfCollision) != 0)
    {
        // Clusters are made on the first use of self-collision and kept when the flag is cleared.
        // A quarter of the face count is asked for, but at least one: 200 faces ask for 50, 3
        // faces for 1.
        if (!m_HasClusters)
        {
            m_Body->generateClusters(std::max(1, m_Body->m_faces.size() / 4));
            m_HasClusters = true;
        }
        collisions |= btSoftBody::fCollision::CL_SELF;
    }
    // Disabling collision takes away the rigid shape bit alone; self-collision still follows its
    // own flag.
    cfg.collisions = (m_Flags & kKitClothDisableCollision) != 0 ? (collisions & ~btSoftBody::fCollision::SDF_RS) : collisions;
}

void KitCloth::RefreshWorldMembership()
{
    // Comparing first keeps repeated calls from adding or removing the body twice. Call this after
    // a change to anything IsSimulated depends on.
    const bool wanted = IsSimulated();
    if (wanted == m_InWorld)
        return;
    if (wanted)
        m_Scene.SoftWorld().addSoftBody(m_Body.get());
    else
        m_Scene.SoftWorld().removeSoftBody(m_Body.get());
    m_InWorld = wanted;
}

void KitCloth::RefreshCollisionMask()
{
    // The broadphase asks the pair filter again for this cloth's pairs.
    if (m_InWorld && m_Body->getBroadphaseHandle() != nullptr)
        m_Scene.SoftWorld().getBroadphase()->getOverlappingPairCache()->cleanProxyFromPairs(m_Body->getBroadphaseHandle(),
                                                                                            m_Scene.SoftWorld().getDispatcher());
}

// A refused value reports an error and leaves the member as it was. An accepted one is stored
// first, because ApplyMaterialSettings reads the member and not the argument.
#define KIT_CLOTH_SETTER(Name, member, check)                                        \
    bool KitCloth::Name(float value)                                                 \
    {                                                                                \
        if (!(check))                                                                \
        {                                                                            \
            KIT_ERROR(kKitErrorInvalidParameter, #Name ": value is out of range");   \
            return false;                                                            \
        }                                                                            \
        member = value;                                                              \
        ApplyMaterialSettings();                                                     \
        return true;                                                                 \
    }

// The ranges match those in PhysicsKitClothDesc::IsValid, so a setter cannot bring in a value that
// creation would refuse.
KIT_CLOTH_SETTER(SetBendingStiffness, m_BendingStiffness, InRange01(value))
KIT_CLOTH_SETTER(SetStretchingStiffness, m_StretchingStiffness, InRange01(value))
KIT_CLOTH_SETTER(SetDampingCoefficient, m_Damping, InRange01(value))
KIT_CLOTH_SETTER(SetThickness, m_Thickness, NonNegative(value))
KIT_CLOTH_SETTER(SetSelfCollisionThickness, m_SelfCollisionThickness, NonNegative(value))
KIT_CLOTH_SETTER(SetFriction, m_Friction, InRange01(value))
KIT_CLOTH_SETTER(SetPressure, m_Pressure, NonNegative(value))
KIT_CLOTH_SETTER(SetTearFactor, m_TearFactor, IsFinite(value) && value > 1.0F)
KIT_CLOTH_SETTER(SetAttachmentTearFactor, m_AttachmentTearFactor, IsFinite(value) && value > 1.0F)
KIT_CLOTH_SETTER(SetCollisionResponseCoefficient, m_CollisionResponse, NonNegative(value))
KIT_CLOTH_SETTER(SetAttachmentResponseCoefficient, m_AttachmentResponse, InRange01(value))
#undef KIT_CLOTH_SETTER

void KitCloth::SetFlags(uint32_t flags)
{
    // The XOR leaves the bits that differ, so the pairs are filtered again only when the collision
    // flag really changes. m_Flags is stored before ApplyMaterialSettings, which reads it.
    const uint32_t changed = m_Flags ^ flags;
    m_Flags = flags;
    ApplyMaterialSettings();
    RefreshWorldMembership();
    if ((changed & kKitClothDisableCollision) != 0)
        RefreshCollisionMask();
}

void KitCloth::SetGroup(uint16_t group)
{
    // Groups run from 0 to 31, and a larger number wraps: 33 becomes 1.
    m_Group = (uint16_t)(group & 31);
    RefreshCollisionMask();
}

void KitCloth::AttachToShape(const PhysicsKitShape& kitShape, uint32_t flags)
{
    const KitShape& shape = static_cast<const KitShape&>(kitShape);
    if (&shape.m_Actor.m_Scene != &m_Scene)
    {
        KIT_ERROR(kKitErrorInvalidOperation, "attachToShape: the shape is in another scene");
        return;
    }
    const btTransform frame = shape.GetWorldTransform();
    // Only a simulated body can be pulled back. For other actors a two-way request ends in the
    // plain holding branch below.
    btRigidBody* body = shape.m_Actor.IsSimulatedBody() ? shape.m_Actor.GetBody() : nullptr;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[i];
        if (!ShapeHolds(shape, node.m_x, m_Thickness + kAttachSlack))
            continue;
        // One attachment per particle: a second one would save the inverse mass already set to 0,
        // and releasing it would leave the particle fixed.
        if (std::any_of(m_Attached.begin(), m_Attached.end(), [&](const Attachment& a) { return a.node == i; }))
            continue;
        // The inverse mass is saved before the branch below clears it. The position is kept in the
        // shape's frame, so BeforeTick can find the target wherever the shape has moved. An anchor
        // of -1 means the kit holds the particle itself.
        Attachment a{i, &shape, frame.invXform(node.m_x), flags, node.m_im, -1};
        if ((flags & kKitClothAttachmentTwoWay) != 0 && body != nullptr)
        {
            // Bullet's anchor pulls both ways, with the attachment response as its share.
            m_Body->appendAnchor(i, body, body->getWorldTransform().invXform(node.m_x), false, std::max(0.0F, std::min(1.0F, m_AttachmentResponse)));
            a.anchor = m_Body->m_anchors.size() - 1;
        }
        else
        {
            // An inverse mass of 0 makes the particle immovable to Bullet's solver; from now on it
            // follows the velocity BeforeTick gives it.
            node.m_im = 0.0F;
            node.m_v.setZero();
        }
        m_Attached.push_back(a);
    }
}

void KitCloth::ReleaseAttachment(size_t index)
{
    Attachment a = m_Attached[index];
    if (a.anchor >= 0)
    {
        // Anchors keep their order: later attachments' indices move down by one.
        m_Body->m_anchors.removeAtIndex(a.anchor);
        for (Attachment& other : m_Attached)
            if (other.anchor > a.anchor)
                --other.anchor;
    }
    else
        m_Body->m_nodes[a.node].m_im = a.inverseMass;
    m_Attached.erase(m_Attached.begin() + (std::ptrdiff_t)index);
    // A particle let go moves again.
    if (!m_Sleeping || (m_Flags & kKitClothStatic) == 0)
        WakeUp(kKitDefaultWakeCounter);
}

void KitCloth::DetachFromShape(const PhysicsKitShape& shape)
{
    // Going backwards keeps the indices still to be visited valid while ReleaseAttachment erases
    // entries.
    for (size_t i = m_Attached.size(); i-- > 0;)
        if (m_Attached[i].shape == &shape)
            ReleaseAttachment(i);
}

// Attachments keep a bare pointer to their shape, so they have to be gone before the shape is.
void KitCloth::ForgetShape(const KitShape& shape) { DetachFromShape(shape); }

// The buffer must hold a vector for each present particle, including those added by tearing. A
// null buffer or a stride below 12 is ignored without an error.
void KitCloth::SetPositions(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < 12)
        return;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& n = m_Body->m_nodes[i];
        // m_q, the previous position, moves along too, so the jump is not taken for motion.
        n.m_x = n.m_q = ReadVector(buffer, byteStride, (size_t)i);
        n.m_v.setZero();
        n.m_vn.setZero();
    }
    m_Body->updateBounds();
    WakeUp(kKitDefaultWakeCounter);
}

// Writes every present particle, so after a tear the buffer needs room for more vectors than the
// mesh has vertices.
void KitCloth::GetPositions(void* buffer, uint32_t byteStride) const
{
    if (buffer == nullptr || byteStride < 12)
        return;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        WriteVector(buffer, byteStride, (size_t)i, m_Body->m_nodes[i].m_x);
}

void KitCloth::SetConstrainPositions(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < 12)
        return;
    const size_t n = (size_t)m_Body->m_nodes.size();
    // A changed particle count also counts as motion. With `moved` already true, the test below
    // does not compare against entries that resize has just made.
    bool moved = m_ConstrainPositions.size() != n;
    m_ConstrainPositions.resize(n);
    for (size_t i = 0; i < n; ++i)
    {
        const btVector3 p = ReadVector(buffer, byteStride, i);
        moved = moved || p != m_ConstrainPositions[i];
        m_ConstrainPositions[i] = p;
    }
    // A cloth held by moving constraints does not sleep through the motion.
    if (moved)
        WakeUp(kKitDefaultWakeCounter);
}

// Unlike moved constraint positions, new normals do not wake the cloth.
void KitCloth::SetConstrainNormals(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < 12)
        return;
    const size_t n = (size_t)m_Body->m_nodes.size();
    m_ConstrainNormals.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_ConstrainNormals[i] = ReadVector(buffer, byteStride, i);
}

// The coefficients take effect only once positions have been given too, as ApplyConstraints needs
// both.
void KitCloth::SetConstrainCoefficients(const void* buffer, uint32_t byteStride)
{
    if (buffer == nullptr || byteStride < sizeof(PhysicsKitConstrainCoefficients))
        return;
    const size_t n = (size_t)m_Body->m_nodes.size();
    m_Coefficients.resize(n);
    for (size_t i = 0; i < n; ++i)
        std::memcpy(&m_Coefficients[i], static_cast<const uint8_t*>(buffer) + i * byteStride, sizeof(PhysicsKitConstrainCoefficients));
}

bool KitCloth::SetExternalAcceleration(const Vector3f& acceleration)
{
    if (!IsFinite(acceleration))
    {
        KIT_ERROR(kKitErrorInvalidParameter, "setExternalAcceleration: the acceleration is not finite");
        return false;
    }
    // BeforeTick reads this every tick, so no Bullet setting has to follow. A sleeping cloth is
    // not woken.
    m_ExternalAcceleration = acceleration;
    return true;
}

void KitCloth::PutToSleep()
{
    m_Sleeping = true;
    m_WakeCounter = 0.0F;
    // Clearing the velocities lets the cloth start from rest when it is woken.
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        m_Body->m_nodes[i].m_v.setZero();
    RefreshWorldMembership();
}

void KitCloth::WakeUp(float wakeCounter)
{
    m_Sleeping = false;
    // A counter that is zero, negative or not finite becomes the default; a counter of 0 would let
    // the first slow tick put the cloth back to sleep.
    m_WakeCounter = IsFinite(wakeCounter) && wakeCounter > 0.0F ? wakeCounter : kKitDefaultWakeCounter;
    RefreshWorldMembership();
}

// Has to run before Bullet's step and needs a dt above zero, since the velocities of held
// particles are divided by it.
void KitCloth::BeforeTick(float dt)
{
    if (!IsSimulated())
        return;
    // Bullet divides the pressure by the enclosed volume: an open or flattened
    // cloth enclosing next to nothing would get infinite forces, so pressure
    // acts only while the cloth encloses a volume worth the name.
    if ((m_Flags & kKitClothPressure) != 0 && m_Pressure > 0.0F)
    {
        btScalar area = 0;
        for (int f = 0; f < m_Body->m_faces.size(); ++f)
            area += m_Body->m_faces[f].m_ra;
        // The sign of the volume follows the winding of the faces, so only its size is compared.
        // Area to the power 1.5 grows as volume does: a cloth twice as long in every direction has
        // both sides 8 times larger, and the outcome stays the same.
        const btScalar volume = btFabs(m_Body->getVolume());
        // Only Bullet's copy is set to 0. m_Pressure stays, so the pressure returns in the first
        // tick that finds enough volume.
        m_Body->m_cfg.kPR = volume > kSmallestEnclosedVolume * area * btSqrt(area) ? m_Pressure : 0.0F;
    }
    const Vector3f gravity = (m_Flags & kKitClothGravity) != 0 ? m_Scene.GetGravity() : Vector3f(0, 0, 0);
    const btVector3 dv = ToBt(m_ExternalAcceleration + gravity) * dt;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
    {
        btSoftBody::Node& n = m_Body->m_nodes[i];
        // Particles with an inverse mass of 0 must not gather speed from gravity.
        if (n.m_im > 0.0F)
            n.m_v += dv;
    }
    // Held particles reach where their shape is at the end of the tick.
    for (const Attachment& a : m_Attached)
    {
        if (a.anchor >= 0)
            continue;
        btSoftBody::Node& n = m_Body->m_nodes[a.node];
        const btVector3 target = a.shape->GetWorldTransform() * a.local;
        // One tick at this velocity closes the whole gap: a target 0.2 away with a dt of 0.02
        // gives a speed of 10.
        n.m_v = (target - n.m_x) / dt;
    }
}

// Gives the largest ratio of present to rest length among the particle's edge links, 1 being
// unstretched, or 0 if it has none. Links without a rest length are passed over because it is the
// divisor. Each call walks all links of the cloth.
float KitCloth::LinkStretch(int node) const
{
    float most = 0.0F;
    const btSoftBody::Node* p = &m_Body->m_nodes[node];
    for (int l = 0; l < m_Body->m_links.size(); ++l)
    {
        const btSoftBody::Link& link = m_Body->m_links[l];
        if (link.m_bbending || (link.m_n[0] != p && link.m_n[1] != p) || link.m_rl <= 0.0F)
            continue;
        most = std::max(most, (float)((link.m_n[0]->m_x - link.m_n[1]->m_x).length() / link.m_rl));
    }
    return most;
}

void KitCloth::AfterTick(float dt)
{
    if (!IsSimulated())
        return;
    // Constraints go first so that stretch is measured on the corrected positions. Attachments
    // come before edges because a held particle cannot be split, while one just let go has its
    // mass back and can be.
    ApplyConstraints(dt);
    // Tearable attachments let go of particles pulled beyond their tear factor.
    for (size_t i = m_Attached.size(); i-- > 0;)
    {
        if ((m_Attached[i].flags & kKitClothAttachmentTearable) != 0 && LinkStretch(m_Attached[i].node) > m_AttachmentTearFactor)
            ReleaseAttachment(i);
    }
    if ((m_Flags & kKitClothTearable) != 0)
        TearStretchedEdges();
    float fastest = 0.0F;
    for (int i = 0; i < m_Body->m_nodes.size(); ++i)
        fastest = std::max(fastest, (float)m_Body->m_nodes[i].m_v.length2());
    // Both sides are squared, which spares a root. With a sleep velocity of 0 this strict test
    // never passes, so such a cloth does not fall asleep by itself.
    if (fastest < m_SleepLinearVelocity * m_SleepLinearVelocity)
    {
        // Only slow ticks count down: a counter of 0.5 with a dt of 0.125 runs out on the fourth.
        // A fast tick lifts it to at least the default again.
        m_WakeCounter -= dt;
        if (m_WakeCounter <= 0.0F)
            PutToSleep();
    }
    else
        m_WakeCounter = std::max(m_WakeCounter, kKitDefaultWakeCounter);
}

void KitCloth::ApplyConstraints(float dt)
{
    if (m_ConstrainPositions.empty() || m_Coefficients.empty())
        return;
    // The arrays can differ in length; particles beyond the shortest are left alone.
    const size_t n = std::min({(size_t)m_Body->m_nodes.size(), m_ConstrainPositions.size(), m_Coefficients.size()});
    for (size_t i = 0; i < n; ++i)
    {
        btSoftBody::Node& node = m_Body->m_nodes[(int)i];
        const PhysicsKitConstrainCoefficients& c = m_Coefficients[i];
        const btVector3& anchor = m_ConstrainPositions[i];
        btVector3 x = node.m_x;
        const btVector3 away = x - anchor;
        const float distance = away.length();
        // A limit of 0 or less pins the particle to its anchor. Otherwise it is drawn back onto
        // the sphere around the anchor: 0.4 away with a limit of 0.1, the offset is scaled by
        // 0.25.
        if (c.maxDistance <= 0.0F)
            x = anchor;
        else if (distance > c.maxDistance)
            x = anchor + away * (c.maxDistance / distance);
        if (c.collisionSphereRadius > 0.0F && i < m_ConstrainNormals.size() && m_ConstrainNormals[i].length2() > 1e-12F)
        {
            const btVector3 normal = m_ConstrainNormals[i].normalized();
            // The sphere's surface lies collisionSphereDistance behind the anchor: a distance of
            // 0.1 and a radius of 0.5 put the centre 0.6 behind it. This starts from the position
            // limited above, so where the two disagree the backstop wins.
            const btVector3 centre = anchor - normal * (c.collisionSphereDistance + c.collisionSphereRadius);
            const btVector3 out = x - centre;
            const float reach = out.length();
            // A particle inside leaves along the line from the centre. Almost at the centre that
            // line has no usable direction, and the normal takes its place.
            if (reach < c.collisionSphereRadius)
                x = centre + (reach > 1e-6F ? out / reach : normal) * c.collisionSphereRadius;
        }
        if (x != node.m_x)
        {
            node.m_x = x;
            // The velocity is made to match the corrected move from the previous position m_q;
            // left as it was, it would carry the particle beyond the limit again.
            node.m_v = (x - node.m_q) / dt;
        }
    }
}

// A copy can be split again, so the chain is followed back to a mesh vertex: with 12 copied from 9
// and 9 from 5, the root is 5. The loop ends because a copy's parent has a lower index and a mesh
// vertex is its own parent.
int KitCloth::RootOf(int node) const
{
    while (m_Parents[node] != node)
        node = m_Parents[node];
    return node;
}

void KitCloth::TearStretchedEdges()
{
    if (m_TearFactor <= 1.0F)
        return;
    // The stretched edges are gathered before anything is split. Splitting redirects faces but
    // leaves the links out of date, until RebuildLinks runs once for all splits.
    std::vector<std::pair<int, int>> torn;
    const btSoftBody::Node* first = &m_Body->m_nodes[0];
    for (int l = 0; l < m_Body->m_links.size(); ++l)
    {
        const btSoftBody::Link& link = m_Body->m_links[l];
        if (link.m_bbending || link.m_rl <= 0.0F)
            continue;
        // With a rest length of 0.1 and a factor of 1.5, an edge tears once it is longer than
        // 0.15.
        if ((link.m_n[0]->m_x - link.m_n[1]->m_x).length() > link.m_rl * m_TearFactor)
            torn.emplace_back((int)(link.m_n[0] - first), (int)(link.m_n[1] - first));
    }
    bool split = false;
    for (auto [a, b] : torn)
    {
        // Stops before the node array would have to grow, since links, faces and `first` point
        // into it. The other limit keeps new particles within the caller's vertex buffer.
        if ((uint32_t)m_Body->m_nodes.size() >= m_MeshData.maxVertices || m_Body->m_nodes.size() >= m_Body->m_nodes.capacity())
            break;
        // The second end is tried only when the first cannot be split, so an edge adds at most one
        // particle per tick.
        if (SplitVertex(a, b) || SplitVertex(b, a))
            split = true;
    }
    if (split)
        RebuildLinks();
}

// Splits v along the plane through it across the stretched edge to w: the
// faces around v on w's side keep v, the others take a new particle there.
bool KitCloth::SplitVertex(int v, int w)
{
    btSoftBody::Node* pv = &m_Body->m_nodes[v];
    // Fixed and held particles have an inverse mass of 0 and are not split.
    if (pv->m_im <= 0.0F)
        return false;
    const btVector3 along = m_Body->m_nodes[w].m_x - pv->m_x;
    std::vector<int> moving;
    int staying = 0;
    for (int f = 0; f < m_Body->m_faces.size(); ++f)
    {
        const btSoftBody::Face& face = m_Body->m_faces[f];
        if (face.m_n[0] != pv && face.m_n[1] != pv && face.m_n[2] != pv)
            continue;
        const btVector3 centre = (face.m_n[0]->m_x + face.m_n[1]->m_x + face.m_n[2]->m_x) / 3.0F;
        // With v at the origin and w at x 1, a face centred at x 0.3 stays and one at x -0.3
        // moves. A centre exactly on the plane moves.
        if ((centre - pv->m_x).dot(along) > 0.0F)
            ++staying;
        else
            moving.push_back(f);
    }
    // If all the faces lie on one side, a split would leave one of the two particles without a
    // face.
    if (moving.empty() || staying == 0)
        return false;
    const int fresh = m_Body->m_nodes.size();
    // Both halves share the particle's mass.
    pv->m_im *= 2.0F;
    // The mass of 1 is replaced below by the original's new value: an inverse mass of 2 has become
    // 4, so a particle of mass 0.5 turns into two of 0.25.
    m_Body->appendNode(pv->m_x, 1.0F);
    pv = &m_Body->m_nodes[v];
    btSoftBody::Node& copy = m_Body->m_nodes[fresh];
    copy.m_im = pv->m_im;
    // Sharing position and velocity, the halves start together and part only as later steps pull
    // them.
    copy.m_q = pv->m_q;
    copy.m_v = pv->m_v;
    copy.m_vn = pv->m_vn;
    copy.m_n = pv->m_n;
    copy.m_area = pv->m_area;
    copy.index = fresh;
    for (int f : moving)
    {
        btSoftBody::Face& face = m_Body->m_faces[f];
        for (btSoftBody::Node*& corner : face.m_n)
            if (corner == pv)
                corner = &copy;
    }
    // The entry lands at index `fresh`, which keeps m_Parents parallel to the nodes.
    m_Parents.push_back(v);
    if (!m_ConstrainPositions.empty())
        m_ConstrainPositions.push_back(m_ConstrainPositions[(size_t)v]);
    return true;
}

// The edge links again from the faces, each at its original rest length;
// bending links of particles that took part in a tear go.
void KitCloth::RebuildLinks()
{
    const btSoftBody::Node* first = &m_Body->m_nodes[0];
    // Holds copies and their parents. As m_Parents remembers earlier tears, particles split in
    // past ticks are included.
    std::set<int> split;
    for (size_t i = 0; i < m_Parents.size(); ++i)
        if (m_Parents[i] != (int)i)
        {
            split.insert((int)i);
            split.insert(m_Parents[i]);
        }
    struct Bend
    {
        int a, b;
        float rest;
    };
    // Kept as indices with their rest lengths, because the links themselves are emptied next.
    std::vector<Bend> bends;
    for (int l = 0; l < m_Body->m_links.size(); ++l)
    {
        const btSoftBody::Link& link = m_Body->m_links[l];
        const int a = (int)(link.m_n[0] - first), b = (int)(link.m_n[1] - first);
        if (link.m_bbending && split.count(a) == 0 && split.count(b) == 0)
            bends.push_back({a, b, link.m_rl});
    }
    m_Body->m_links.resize(0);
    std::set<std::pair<int, int>> edges;
    for (int f = 0; f < m_Body->m_faces.size(); ++f)
    {
        const btSoftBody::Face& face = m_Body->m_faces[f];
        for (int k = 0; k < 3; ++k)
        {
            const int i = (int)(face.m_n[k] - first), j = (int)(face.m_n[(k + 1) % 3] - first);
            if (!edges.insert({std::min(i, j), std::max(i, j)}).second)
                continue;
            m_Body->appendLink(i, j, m_Body->m_materials[0], false);
            // The roots lead back to a mesh edge: if 12 was copied from 5, the edge 12-7 gets the
            // rest length recorded for 5-7. Using the present length would make the stretch
            // permanent.
            const int ri = RootOf(i), rj = RootOf(j);
            auto rest = m_RestLengths.find({std::min(ri, rj), std::max(ri, rj)});
            m_Body->m_links[m_Body->m_links.size() - 1].m_rl =
                rest != m_RestLengths.end() ? rest->second : (m_Body->m_nodes[i].m_x - m_Body->m_nodes[j].m_x).length();
        }
    }
    for (const Bend& bend : bends)
    {
        m_Body->appendLink(bend.a, bend.b, m_BendingMaterial, false);
        btSoftBody::Link& link = m_Body->m_links[m_Body->m_links.size() - 1];
        // Without this mark the link would count as an edge, and both LinkStretch and
        // TearStretchedEdges would measure it.
        link.m_bbending = 1;
        link.m_rl = bend.rest;
    }
    // Has to follow the rest lengths set above, since the constants are derived from them.
    m_Body->updateLinkConstants();
    // Bullet would take the present lengths as new rest lengths otherwise.
    m_Body->m_bUpdateRtCst = false;
}

void KitCloth::WriteResults()
{
    const PhysicsKitMeshData& m = m_MeshData;
    const btSoftBody::Node* first = &m_Body->m_nodes[0];
    // Capped at maxVertices, and the count reported to the caller is the capped one.
    const uint32_t vertices = std::min((uint32_t)m_Body->m_nodes.size(), m.maxVertices);
    if (m.verticesPosBegin != nullptr)
    {
        for (uint32_t i = 0; i < vertices; ++i)
            WriteVector(m.verticesPosBegin, m.verticesPosByteStride, i, m_Body->m_nodes[(int)i].m_x);
    }
    if (m.verticesNormalBegin != nullptr)
    {
        for (uint32_t i = 0; i < vertices; ++i)
            WriteVector(m.verticesNormalBegin, m.verticesNormalByteStride, i, m_Body->m_nodes[(int)i].m_n);
    }
    if (m.numVerticesPtr != nullptr)
        *m.numVerticesPtr = vertices;
    const bool sixteen = (m.flags & kKitMeshData16BitIndices) != 0;
    if (m.indicesBegin != nullptr)
    {
        const uint32_t indices = std::min((uint32_t)m_Body->m_faces.size() * 3, m.maxIndices);
        // Index i is corner i % 3 of face i / 3, so 7 is corner 1 of face 2. Torn faces already
        // point at their new particles.
        for (uint32_t i = 0; i < indices; ++i)
            WriteIndex(m.indicesBegin, m.indicesByteStride, sixteen, i, (uint32_t)(m_Body->m_faces[(int)(i / 3)].m_n[i % 3] - first));
        if (m.numIndicesPtr != nullptr)
            *m.numIndicesPtr = indices;
    }
    if (m.parentIndicesBegin != nullptr)
    {
        // An entry names the particle a copy was split from directly, not its root; mesh vertices
        // name themselves. The 16-bit flag applies to these indices too.
        const uint32_t parents = std::min((uint32_t)m_Parents.size(), m.maxParentIndices);
        for (uint32_t i = 0; i < parents; ++i)
            WriteIndex(m.parentIndicesBegin, m.parentIndicesByteStride, sixteen, i, (uint32_t)m_Parents[i]);
        if (m.numParentIndicesPtr != nullptr)
            *m.numParentIndicesPtr = parents;
    }
}

// ---- the scene's cloths ----

PhysicsKitCloth* KitScene::CreateCloth(const PhysicsKitClothDesc& desc)
{
    if (!desc.IsValid())
    {
        KIT_ERROR(kKitErrorInvalidParameter, "invalid cloth description");
        return nullptr;
    }
    // m_Cloths owns the cloth while m_ClothList holds a bare pointer to it; both must list the
    // same cloths.
    m_Cloths.push_back(std::make_unique<KitCloth>(*this, desc));
    m_ClothList.push_back(m_Cloths.back().get());
    return m_Cloths.back().get();
}

void KitScene::ReleaseCloth(PhysicsKitCloth& cloth)
{
    auto it = std::find_if(m_Cloths.begin(), m_Cloths.end(), [&](const std::unique_ptr<KitCloth>& c) { return c.get() == &cloth; });
    if (it == m_Cloths.end())
    {
        KIT_ERROR(kKitErrorInvalidOperation, "cloth does not belong to this scene");
        return;
    }
    // The bare pointer goes first, because erasing from m_Cloths destroys the cloth and ends the
    // life of what `cloth` refers to.
    m_ClothList.erase(std::find(m_ClothList.begin(), m_ClothList.end(), &cloth));
    m_Cloths.erase(it);
}
