// The rigid-body library that the physics binding loads at run time (libNewton.so, beside the
// program). Its C entry points, and what every one of them promises:
// - Matrices are 16 floats, row vectors, translation in the fourth row (the layout of TolMatrix). A
//   body keeps the rotation and translation of a matrix it is given and the lengths of its three
//   axes, and hands the same lengths back; the simulation itself runs on the unscaled shape.
// - Handles are opaque pointers; nil is never a valid one and every entry point ignores it.
// - Numbers: the simulation computes in single precision, where the products and squares of the
//   numbers below must stay finite and a shape still finds its contacts with one a millionth its size.
//   So every number from a caller is checked to be finite and within these ranges, and whatever the
//   caller gives, every number the library hands back is finite:
//   - the sides, radii and heights of shapes: NEWTON_MIN_LENGTH to NEWTON_MAX_LENGTH; a size that is
//     zero, negative or tiny becomes the least, a larger one the largest; a size that is not finite
//     makes no shape (nil);
//   - coordinates (the entries of a matrix, world extents, boxes, points): within +-NEWTON_MAX_COORDINATE;
//     world extents and boxes beyond are clamped, a matrix or point beyond is ignored;
//   - speeds and forces (impulses, the force a callback sets): within +-NEWTON_MAX_SPEED; beyond,
//     ignored; a body's own speeds, along and about each axis, are held within it too;
//   - masses: 0 (a fixed body) or NEWTON_MIN_MASS to NEWTON_MAX_MASS; a negative or non-finite mass is
//     0, a positive one beyond the range is clamped; an inertia component within a hundredth and a
//     hundred times the shape's own at that mass, clamped there;
//   - time steps: any; one that is not positive or not finite does nothing.
// - NewtonUpdate runs the force callback of every awake dynamic body, then the simulation, in steps
//   of at most 1/60 s and at most 8 of them: a longer time step is cut short, never taken in one.
//   Bodies outside the world's extents stop moving until a matrix puts them back inside. A step that
//   would leave a body's place, turn or speed infinite or NaN leaves it where it was, at rest.
// - A dynamic body falls only under the forces its callback sets; the world applies no gravity.
// - Collisions are reference counted: a body holds its shape, NewtonReleaseCollision drops the
//   caller's reference. NewtonDestroy frees the world with its bodies, joints and shapes.
// - Nothing is thread-safe: one thread uses a world at a time.
#pragma once

#define NEWTON_MIN_LENGTH 1e-3f
#define NEWTON_MAX_LENGTH 1e5f
#define NEWTON_MAX_COORDINATE 1e8f
#define NEWTON_MAX_SPEED 1e8f
#define NEWTON_MIN_MASS 1e-3f
#define NEWTON_MAX_MASS 1e6f

#ifdef __cplusplus
extern "C" {
#endif

typedef struct NewtonWorld NewtonWorld;
typedef struct NewtonBody NewtonBody;
typedef struct NewtonCollision NewtonCollision;
typedef struct NewtonJoint NewtonJoint;

typedef void* (*NewtonAllocMemory)(int SizeInBytes);
typedef void (*NewtonFreeMemory)(void* Ptr, int SizeInBytes);
typedef void (*NewtonApplyForceAndTorque)(const NewtonBody* Body);
typedef void (*NewtonBodyIterator)(const NewtonBody* Body);

// The memory functions are accepted and not used.
NewtonWorld* NewtonCreate(NewtonAllocMemory Malloc, NewtonFreeMemory Free);
void NewtonDestroy(const NewtonWorld* World);
void NewtonUpdate(const NewtonWorld* World, float TimeStep);
// Accepted for their callers; the solver has one model.
void NewtonSetSolverModel(const NewtonWorld* World, int Model);
void NewtonSetPlatformArchitecture(const NewtonWorld* World, int Mode);
void NewtonSetFrictionModel(const NewtonWorld* World, int Model);
// The box within which bodies move; (-100, -100, -100) to (100, 100, 100) until set.
void NewtonSetWorldSize(const NewtonWorld* World, const float* MinPoint, const float* MaxPoint);
// Calls Callback once for every body whose bounding box overlaps the box P0 .. P1.
void NewtonWorldForEachBodyInAABBDo(const NewtonWorld* World, const float* P0, const float* P1,
                                    NewtonBodyIterator Callback);

// Shapes, centred on the origin; the offset matrix must be nil. Cones and cylinders lie along X.
NewtonCollision* NewtonCreateBox(const NewtonWorld* World, float Dx, float Dy, float Dz, const float* OffsetMatrix);
NewtonCollision* NewtonCreateSphere(const NewtonWorld* World, float RadiusX, float RadiusY, float RadiusZ,
                                    const float* OffsetMatrix);
NewtonCollision* NewtonCreateCone(const NewtonWorld* World, float Radius, float Height, const float* OffsetMatrix);
NewtonCollision* NewtonCreateCylinder(const NewtonWorld* World, float Radius, float Height, const float* OffsetMatrix);
void NewtonReleaseCollision(const NewtonWorld* World, const NewtonCollision* Collision);
// Up to MaxSize contacts of two shapes placed by their matrices: 3 floats of point (midway between
// the surfaces) and of normal (pointing from B to A) per contact, one float of penetration depth.
// Returns the number written; shapes apart by more than a hair touch nowhere.
int NewtonCollisionCollide(const NewtonWorld* World, int MaxSize, const NewtonCollision* CollisionA,
                           const float* MatrixA, const NewtonCollision* CollisionB, const float* MatrixB,
                           float* Contacts, float* Normals, float* Penetration);

// A fixed body (mass 0) at the identity matrix.
NewtonBody* NewtonCreateBody(const NewtonWorld* World, const NewtonCollision* Collision);
void NewtonDestroyBody(const NewtonWorld* World, const NewtonBody* Body);
void NewtonBodySetUserData(const NewtonBody* Body, void* UserData);
void* NewtonBodyGetUserData(const NewtonBody* Body);
NewtonWorld* NewtonBodyGetWorld(const NewtonBody* Body);
NewtonCollision* NewtonBodyGetCollision(const NewtonBody* Body);
void NewtonBodyGetAABB(const NewtonBody* Body, float* P0, float* P1);
// Also wakes the body, unless it comes from the body's own force callback.
void NewtonBodySetMatrix(const NewtonBody* Body, const float* Matrix);
void NewtonBodyGetMatrix(const NewtonBody* Body, float* Matrix);
// Mass 0 fixes the body. Inertia components that are not positive come from the shape instead.
void NewtonBodySetMassMatrix(const NewtonBody* Body, float Mass, float Ixx, float Iyy, float Izz);
// Only from the body's force callback: the force for the step being prepared.
void NewtonBodySetForce(const NewtonBody* Body, const float* Force);
void NewtonBodySetForceAndTorqueCallback(const NewtonBody* Body, NewtonApplyForceAndTorque Callback);
// State 1 lets a body at rest fall asleep (it then gets no callbacks until something wakes it).
void NewtonBodySetAutoFreeze(const NewtonBody* Body, int State);
// A body falls asleep below these squared speeds; the frame count is accepted and not used.
void NewtonBodySetFreezeTreshold(const NewtonBody* Body, float FreezeSpeed2, float FreezeOmega2, int FramesCount);
// Changes the velocity of the point PointPosit (scene coordinates) of a dynamic body by
// PointDeltaVeloc; nothing for a fixed body.
void NewtonAddBodyImpulse(const NewtonBody* Body, const float* PointDeltaVeloc, const float* PointPosit);
// Keeps the body's axis PinDir (scene coordinates, along a coordinate axis) fixed: it turns about
// that axis only. The joint lives as long as the body.
NewtonJoint* NewtonConstraintCreateUpVector(const NewtonWorld* World, const float* PinDir, const NewtonBody* Body);

#ifdef __cplusplus
}
#endif
