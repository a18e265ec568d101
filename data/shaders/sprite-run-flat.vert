#version 120
// The renderer's stand-in for the one-colour sprite program (sprite-runs.txt): a whole run of
// sprites in one draw, each vertex carrying its sprite's model-view matrix and colour (the
// program's "color"), which the sprite program takes from uniforms. Projection x model-view x
// vertex in the same order as its own: the same rounding, so the same pixels. The same vertex
// stage as sprite-run-textured.vert, whose texture coordinate goes unused here.
attribute vec3 inVertex;
attribute mat4 inModelView;
attribute vec3 inTexCoord;
attribute vec4 inColour;
uniform mat4 projMat;
varying vec3 texCoord;
varying vec4 colour;

void main() {
    texCoord = inTexCoord;
    colour = inColour;
    gl_Position = projMat * inModelView * vec4(inVertex, 1.0);
}
