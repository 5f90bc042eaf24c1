#pragma once
#include "Runtime/Network/StateStreamPacker.h"

class Component;
class Transform;

// The state of one observed component through a state packer. Each returns
// whether the packer wrote anything; a network view sends nothing when the
// answer is false. The transform has a separate reader; the others read
// when the packer reads and write when it writes.
constexpr float kNetworkPositionDelta = 0.00001f;
constexpr float kNetworkRotationDelta = 0.0001f;
constexpr float kNetworkAnimationDelta = 0.01f;

bool SerializeTransformState(Transform& transform, StateStreamPacker& packer);
bool DeserializeTransformState(Transform& transform, StateStreamPacker& packer);
// `body` is a Rigidbody; the 3D physics module fills and applies its record.
bool SerializeRigidbodyState(Component& body, StateStreamPacker& packer);
// `animation` is an Animation; nothing without an installed provider.
bool SerializeAnimationState(Component& animation, StateStreamPacker& packer);
